/*
 * Tests the JSON coding layer end to end. A sample Record, which holds a tagged Shape variant, is
 * written through the toJson overloads with JsonWriter and read back through the fromJson
 * overloads with JsonReader. Exact output is compared against kSampleJson, and decoded values are
 * compared with the defaulted equality operators. Later tests cover output styles, bit-exact
 * dates, refusal of non-finite numbers, the kind and coding path carried by DecodeError, integer
 * range rules, parsing of deep or malformed text, lone surrogates, the Base64 and Uuid helpers,
 * and fresh identifiers after fork.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"

namespace corvane {
namespace {

// A small model that exercises every coding rule: required and optional fields, integers of
// several widths, a raw-value enumeration, a tagged variant with labelled, unlabelled and empty
// cases, dates, bytes, UUIDs, lists and maps.
enum class Colour { red, darkBlue };

}  // namespace

// Maps raw text to a Colour by exact, case-sensitive match and returns nullopt for anything else;
// the failure table expects that nullopt to surface as dataCorrupted, for both "Red" and
// "dark_blue". The specialization sits in corvane, outside the anonymous namespace, because an
// explicit specialization must be declared in the namespace of its primary template.
template <>
std::optional<Colour> fromString<Colour>(std::string_view raw) {
    if (raw == "red") return Colour::red;
    if (raw == "darkBlue") return Colour::darkBlue;
    return std::nullopt;
}

namespace {

// Inverse of fromString: every value other than red is written as "darkBlue", so the pair
// round-trips for the two enumerators.
std::string_view toString(Colour colour) { return colour == Colour::red ? "red" : "darkBlue"; }

// Labelled case: radius is required, while an empty label is left out of the output, as the
// expected {"circle":{"radius":2.5}} shows.
struct Circle {
    double radius = 0;
    std::optional<std::string> label;
    bool operator==(const Circle&) const = default;
};
struct Tinted {
    Colour colour = Colour::red;  // unlabelled payload, "_0"
    bool operator==(const Tinted&) const = default;
};
// Case without payload; it is written as an empty object under its key.
struct Empty {
    bool operator==(const Empty&) const = default;
};
struct Shape {
    std::variant<Circle, Tinted, Empty> value;
    bool operator==(const Shape&) const = default;
};

// Known case keys handed to the reader; a variant object must hold exactly one of them, and keys
// outside this list are ignored beside it.
constexpr std::string_view kShapeCases[] = {"circle", "tinted", "empty"};

// Each alternative opens one case object with variantCase and writes its fields into the returned
// payload writer; for Empty the case is opened and nothing is written, which gives {"empty":{}}.
void toJson(JsonWriter& w, const Shape& shape) {
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Circle>) {
                auto payload = w.variantCase("circle");
                payload.field("radius", c.radius);
                payload.field("label", c.label);
            } else if constexpr (std::is_same_v<C, Tinted>) {
                w.variantCase("tinted").field("_0", c.colour);
            } else {
                w.variantCase("empty");
            }
        },
        shape.value);
}

// variantCase yields the one known key and a reader for its payload, and it throws typeMismatch
// when no known key or several are present. The final branch builds Empty without reading its
// payload, which is why content inside "empty" is ignored.
void fromJson(const JsonReader& r, Shape& shape) {
    auto [name, payload] = r.variantCase(kShapeCases);
    if (name == "circle") {
        // Braced initialization evaluates its arguments left to right, so radius is read, and can
        // fail, before label.
        shape.value = Circle{payload.required<double>("radius"), payload.optional<std::string>("label")};
    } else if (name == "tinted") {
        shape.value = Tinted{payload.required<Colour>("_0")};
    } else {
        shape.value = Empty{};
    }
}

// One field per coding rule; the declaration order matches the order toJson writes, and compact
// output keeps that order.
struct Record {
    std::string name;
    std::uint64_t sequence = 0;
    std::int32_t small = 0;
    std::uint32_t count = 0;
    Date when;
    Bytes data;
    Uuid id;
    Colour colour = Colour::red;
    Shape shape;
    std::optional<std::int64_t> step;
    std::vector<std::string> tags;
    std::map<std::string, std::int64_t> scores;
    bool operator==(const Record&) const = default;
};

// step is optional and leaves no key when empty; the sorted styles reorder these keys
// alphabetically.
void toJson(JsonWriter& w, const Record& v) {
    w.field("name", v.name);
    w.field("sequence", v.sequence);
    w.field("small", v.small);
    w.field("count", v.count);
    w.field("when", v.when);
    w.field("data", v.data);
    w.field("id", v.id);
    w.field("colour", v.colour);
    w.field("shape", v.shape);
    w.field("step", v.step);
    w.field("tags", v.tags);
    w.field("scores", v.scores);
}

// Every field but step is required: a missing key throws keyNotFound and a null one throws
// valueNotFound, with the key as the coding path.
void fromJson(const JsonReader& r, Record& v) {
    v.name = r.required<std::string>("name");
    v.sequence = r.required<std::uint64_t>("sequence");
    v.small = r.required<std::int32_t>("small");
    v.count = r.required<std::uint32_t>("count");
    v.when = r.required<Date>("when");
    v.data = r.required<Bytes>("data");
    v.id = r.required<Uuid>("id");
    v.colour = r.required<Colour>("colour");
    v.shape = r.required<Shape>("shape");
    v.step = r.optional<std::int64_t>("step");
    v.tags = r.required<std::vector<std::string>>("tags");
    v.scores = r.required<std::map<std::string, std::int64_t>>("scores");
}

// Builds the value behind kSampleJson. count is above the signed 32-bit range, so it checks
// unsigned 32-bit handling, and when has a fractional millisecond. scores is listed b before a,
// but std::map orders its keys, so the output starts with "a".
Record sampleRecord() {
    Record r;
    r.name = "a/b";
    r.sequence = 1700000000123;
    r.small = -7;
    r.count = 4000000000u;
    r.when = Date{1700000000123.625};
    r.data = Bytes{0x00, 0xFF, 0x80, 'x'};
    // parse returns an optional; the literal is well formed, so dereferencing it holds a value.
    // The encoder then writes it in upper case.
    r.id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    r.colour = Colour::darkBlue;
    r.shape.value = Circle{2.5, std::nullopt};
    r.tags = {"one", "two"};
    r.scores = {{"b", 2}, {"a", 1}};
    return r;
}

// Exact compact output of sampleRecord with slash escaping off: name keeps its bare "/", Bytes
// appear as base64 text, the Uuid is upper case, the Colour is its raw string, and the empty step
// is absent.
const char* kSampleJson =
    R"({"name":"a/b","sequence":1700000000123,"small":-7,"count":4000000000,"when":1700000000123.625,)"
    R"("data":"AP+AeA==","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","colour":"darkBlue",)"
    R"("shape":{"circle":{"radius":2.5}},"tags":["one","two"],"scores":{"a":1,"b":2}})";

TEST(JsonTest, WritesInDeclarationOrderAndRoundTrips) {
    const Record record = sampleRecord();
    // The second option turns on escaping of "/"; false leaves "a/b" as it is.
    const std::string text = Json::encode(record, {JsonStyle::compact, false});
    EXPECT_EQ(text, kSampleJson);
    EXPECT_EQ(Json::decode<Record>(text), record);
}

TEST(JsonTest, OutputStyles) {
    Record record = sampleRecord();
    record.step = 3;
    // compactSorted orders keys alphabetically, so "colour" then "count" open the text; the
    // compared prefix is exactly 40 characters.
    const std::string sorted = Json::encode(record, {JsonStyle::compactSorted, false});
    EXPECT_EQ(sorted.substr(0, 40), R"({"colour":"darkBlue","count":4000000000,)");
    EXPECT_NE(sorted.find(R"("name":"a/b")"), std::string::npos);

    // With escaping on, every "/" becomes "\/" and the decoder still reads the text back to an
    // equal Record.
    const std::string escaped = Json::encode(record, {JsonStyle::compact, true});
    EXPECT_NE(escaped.find(R"("name":"a\/b")"), std::string::npos);
    EXPECT_NE(escaped.find(R"("data":"AP+AeA==")"), std::string::npos);  // no "/" in this one
    EXPECT_EQ(Json::decode<Record>(escaped), record);

    // prettySorted puts one key per line, indented by two spaces, with a space after each colon.
    const std::string pretty = Json::encode(record, {JsonStyle::prettySorted, true});
    EXPECT_EQ(pretty.substr(0, 26), "{\n  \"colour\": \"darkBlue\",\n");
    EXPECT_NE(pretty.find(R"("name": "a\/b")"), std::string::npos);
    EXPECT_EQ(Json::decode<Record>(pretty), record);
}

TEST(JsonTest, DatesKeepEveryBit) {
    // -0.0 compares equal to 0.0, so the sign is checked separately with signbit; 5e-324 is the
    // smallest subnormal and 1e300 sits near the top of the range.
    for (const double ms : {0.0, -0.0, 1700000000123.0, 1700000000123.625, 0.1, -1234.5, 1e300, 5e-324}) {
        SCOPED_TRACE(ms);
        Record record = sampleRecord();
        record.when = Date{ms};
        const Record back = Json::decode<Record>(Json::encode(record, {}));
        EXPECT_EQ(std::signbit(back.when.millisecondsSince1970), std::signbit(ms));
        EXPECT_EQ(back.when.millisecondsSince1970, ms);
    }
    // Whole milliseconds are written without a fraction.
    Record record = sampleRecord();
    // A whole value must appear as an integer literal, followed directly by the comma.
    record.when = Date{1700000000123.0};
    EXPECT_NE(Json::encode(record, {}).find(R"("when":1700000000123,)"), std::string::npos);
}

TEST(JsonTest, NonFiniteNumbersCannotBeWritten) {
    Record record = sampleRecord();
    // JSON text has no form for infinity, so encoding throws EncodeError instead of writing one.
    record.shape.value = Circle{std::numeric_limits<double>::infinity(), std::nullopt};
    EXPECT_THROW(Json::encode(record, {}), EncodeError);
}

TEST(JsonTest, OptionalFieldsAreLeftOutAndNullMeansAbsent) {
    Record record = sampleRecord();
    EXPECT_EQ(Json::encode(record, {}).find("step"), std::string::npos);
    nlohmann::json value = nlohmann::json::parse(kSampleJson);
    // A null optional decodes as absent, and an unknown key, even a nested one, is skipped, so the
    // value still equals record.
    value["step"] = nullptr;
    value["unknownKey"] = {{"deep", {1, 2, 3}}};
    EXPECT_EQ(Json::decodeValue<Record>(value), record);
    value["step"] = 9;
    EXPECT_EQ(Json::decodeValue<Record>(value).step, 9);
}

// One row of the failure table: key names the Record field to change, while kind and path are what
// the DecodeError must report.
struct FailureCase {
    const char* name;
    const char* key;
    nlohmann::json value;  // nullptr with `remove` true removes the key
    bool remove;
    DecodeError::Kind kind;
    const char* path;
};

TEST(JsonTest, FailuresCarryKindAndPath) {
    using K = DecodeError::Kind;
    // Each row alters one field of kSampleJson. Paths join keys with dots and list indices in
    // brackets, as "tags[1]" and "shape.tinted._0" show. The literals 18446744073709551616.0,
    // 4294967296 and 2147483648 are 2^64, 2^32 and 2^31, each one past its type's range. A null
    // case payload reports valueNotFound at the case key, while a wrong count of known keys
    // reports typeMismatch at the variant.
    const std::vector<FailureCase> cases = {
        {"missing required", "name", nullptr, true, K::keyNotFound, "name"},
        {"null required", "name", nullptr, false, K::valueNotFound, "name"},
        {"wrong type", "name", 5, false, K::typeMismatch, "name"},
        {"negative unsigned", "sequence", -1, false, K::dataCorrupted, "sequence"},
        {"fraction", "sequence", 1.5, false, K::dataCorrupted, "sequence"},
        {"beyond 64 bits", "sequence", 18446744073709551616.0, false, K::dataCorrupted, "sequence"},
        {"beyond 32 bits", "count", 4294967296LL, false, K::dataCorrupted, "count"},
        {"beyond signed 32 bits", "small", 2147483648LL, false, K::dataCorrupted, "small"},
        {"integer as string", "small", "1", false, K::typeMismatch, "small"},
        {"bad base64", "data", "AP+AeA=", false, K::dataCorrupted, "data"},
        {"base64 with white space", "data", "AP+A eA==", false, K::dataCorrupted, "data"},
        {"bad uuid", "id", "E621E1F8C36C495A93FC0C247A3E6E5F", false, K::dataCorrupted, "id"},
        {"unknown raw value", "colour", "Red", false, K::dataCorrupted, "colour"},
        {"raw value with changed separator", "colour", "dark_blue", false, K::dataCorrupted, "colour"},
        {"optional of wrong type", "step", "3", false, K::typeMismatch, "step"},
        {"list element of wrong type", "tags", nlohmann::json::array({"a", 1}), false, K::typeMismatch, "tags[1]"},
        {"variant without known key", "shape", {{"square", nlohmann::json::object()}}, false, K::typeMismatch, "shape"},
        {"variant with two known keys",
         "shape",
         {{"empty", nlohmann::json::object()}, {"tinted", {{"_0", "red"}}}},
         false,
         K::typeMismatch,
         "shape"},
        {"variant case not an object", "shape", {{"empty", nullptr}}, false, K::valueNotFound, "shape.empty"},
        {"variant payload missing",
         "shape",
         {{"tinted", nlohmann::json::object()}},
         false,
         K::keyNotFound,
         "shape.tinted._0"},
        {"variant payload raw value",
         "shape",
         {{"tinted", {{"_0", "green"}}}},
         false,
         K::dataCorrupted,
         "shape.tinted._0"},
    };
    // Each case starts from a fresh parse so that changes don't pile up between rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json value = nlohmann::json::parse(kSampleJson);
        if (c.remove)
            value.erase(c.key);
        else
            value[c.key] = c.value;
        // A decode that succeeds fails the case; only DecodeError is caught, so any other
        // exception escapes and fails the test.
        try {
            (void)Json::decodeValue<Record>(value);
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, c.kind) << error.what();
            EXPECT_EQ(describeCodingPath(error.codingPath), c.path);
        }
    }
}

// A top-level Shape with an unknown key only, two known keys, or no key at all fails with the
// shared kInvalidVariantKeyCount text and an empty coding path.
TEST(JsonTest, VariantKeyCountFailureHasTheFixedDescription) {
    for (const char* text : {R"({"square":{}})", R"({"empty":{},"circle":{"radius":1}})", "{}"}) {
        SCOPED_TRACE(text);
        try {
            (void)Json::decode<Shape>(text);
            ADD_FAILURE();
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, DecodeError::Kind::typeMismatch);
            EXPECT_EQ(error.description, kInvalidVariantKeyCount);
            EXPECT_TRUE(error.codingPath.empty());
        }
    }
    // Unknown keys beside the one case are ignored; an empty case ignores its content.
    EXPECT_EQ(Json::decode<Shape>(R"({"empty":{"x":1},"other":2})"), Shape{Empty{}});
    EXPECT_EQ(Json::encode(Shape{Empty{}}, {}), R"({"empty":{}})");
    EXPECT_EQ(Json::encode(Shape{Tinted{Colour::red}}, {}), R"({"tinted":{"_0":"red"}})");
}

// A value counts as an integer when it is whole and in range, whatever its spelling: "1.0", "1e3"
// and "-0.0" are accepted. 9223372036854775808 is 2^63, one past the int64 maximum, and
// -9.223372036854775808e18 equals the int64 minimum exactly.
TEST(JsonTest, IntegersAcceptExactlyWholeNumbers) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> int64;
        std::optional<std::uint32_t> uint32;
    };
    const Case cases[] = {
        {"1", 1, 1u},
        {"1.0", 1, 1u},
        {"1e3", 1000, 1000u},
        {"-0.0", 0, 0u},
        {"1.5", std::nullopt, std::nullopt},
        {"-1", -1, std::nullopt},
        {"4294967295", 4294967295LL, 4294967295u},
        {"4294967296", 4294967296LL, std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"9.3e18", std::nullopt, std::nullopt},
        {"-9.223372036854775808e18", std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        nlohmann::json value;
        try {
            // "1e400" overflows a double, so the parse itself throws and that row expects no value
            // in either column.
            value = Json::parse(c.text);
        } catch (const DecodeError&) {
            EXPECT_FALSE(c.int64 || c.uint32);  // a number the reader cannot hold is no number
            continue;
        }
        if (c.int64)
            EXPECT_EQ(Json::decodeValue<std::int64_t>(value), *c.int64);
        else
            EXPECT_THROW(Json::decodeValue<std::int64_t>(value), DecodeError);
        if (c.uint32)
            EXPECT_EQ(Json::decodeValue<std::uint32_t>(value), *c.uint32);
        else
            EXPECT_THROW(Json::decodeValue<std::uint32_t>(value), DecodeError);
    }
}

TEST(JsonTest, HostileTextFailsCleanly) {
    // 100000 open brackets go past kMaxDepth, so parsing must throw DecodeError.
    const std::string deep(100000, '[');
    EXPECT_THROW(Json::parse(deep), DecodeError);
    std::string nested;
    // Exactly kMaxDepth levels are still accepted, so the limit is inclusive.
    for (int i = 0; i < Json::kMaxDepth; ++i) nested += "[";
    for (int i = 0; i < Json::kMaxDepth; ++i) nested += "]";
    EXPECT_NO_THROW(Json::parse(nested));
    // Brackets inside strings do not count as nesting.
    EXPECT_NO_THROW(Json::parse("\"" + deep + "\""));
    // Rejected inputs: an invalid UTF-8 byte, truncated text, empty text, trailing text, a NUL
    // after a complete value, a lone NUL, a trailing comma and single quotes. The explicit lengths
    // keep the NUL bytes, where the C-string constructor would stop. Each must fail as
    // dataCorrupted.
    for (const std::string& text : {std::string("{\"a\":\"\xff\"}"), std::string("{\"a\":"), std::string(""),
                                    std::string("{\"a\":1}x"), std::string("{\"ack\":{}}\0garbage", 18),
                                    std::string("\0", 1), std::string("[1,]"), std::string("{'a':1}")}) {
        SCOPED_TRACE(text);
        try {
            (void)Json::parse(text);
            ADD_FAILURE();
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, DecodeError::Kind::dataCorrupted);
        }
    }
}

TEST(JsonTest, EscapedLoneSurrogatesReadAsReplacementCharacters) {
    struct Case {
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {R"(["cut \ud83d"])", "cut \xEF\xBF\xBD"},
        {R"(["\ude00 tail"])", "\xEF\xBF\xBD tail"},
        {R"(["\ud83d\ud83d\ude00"])", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"(["whole \ud83d\ude00"])", "whole \xF0\x9F\x98\x80"},
        {R"(["\\ud83d is text"])", "\\ud83d is text"},
        {R"(["\"\ud83d"])", "\"\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Json::parse(c.text).at(0).get<std::string>(), c.value);
    }
    // Outside strings nothing changes, so malformed text still fails.
    EXPECT_THROW(Json::parse(R"([\ud83d])"), DecodeError);
    // Three hex digits are not a complete escape, so the text stays malformed.
    EXPECT_THROW(Json::parse(R"(["\ud83"])"), DecodeError);
}

// dump works on untyped values: invalid UTF-8 is replaced, keys are sorted with "bad" before
// "path", and "/" is escaped only when the flag is true.
TEST(JsonTest, UntypedDumpReplacesInvalidUtf8AndEscapesSlashesOnRequest) {
    nlohmann::json value = {{"path", "/tmp/x"}, {"bad", std::string("a\xff")}};
    EXPECT_EQ(Json::dump(value, {JsonStyle::compactSorted, false}), "{\"bad\":\"a\xEF\xBF\xBD\",\"path\":\"/tmp/x\"}");
    EXPECT_EQ(Json::dump(value, {JsonStyle::compactSorted, true}),
              "{\"bad\":\"a\xEF\xBF\xBD\",\"path\":\"\\/tmp\\/x\"}");
}

// Pairs of raw bytes and text run both ways; the three-byte input produces the "+" and "/"
// characters of the standard alphabet.
TEST(Base64Test, StrictStandardAlphabetWithPadding) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                          {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xfb\xff\xbf", 3), "+/+/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64::encode(c.bytes), c.text);
        EXPECT_EQ(Base64::decode(c.text), bytesOf(c.bytes));
    }
    // Rejected: missing or extra padding, newlines and spaces, the "-" and "_" characters of the
    // URL-safe alphabet, padding at the start or in the middle, and non-zero leftover bits before
    // the padding.
    for (const char* bad :
         {"Zg", "Zg=", "Zg===", "Z===", "Zm9v\n", "Zm-v", "Zm_v", "=Zm9", "Zg==Zg==", "Zh==", "Zm9=", " Zm9v"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Base64::decode(bad));
    }
}

// The drawn identifier has "4" as its version digit at index 14 and one of 8, 9, A or B at index
// 19, as random UUIDs require. It is printed in upper case, and parsing accepts the lower-case
// form.
TEST(UuidTest, UpperCaseTextReadInEitherCase) {
    const Uuid uuid = Uuid::random();
    const std::string text = uuid.uuidString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    for (const char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z');
    std::string lower = text;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Uuid::parse(lower), uuid);
    EXPECT_NE(Uuid::random(), uuid);
    // Rejected: empty text, one digit short or long, a misplaced hyphen, a non-hex letter and a
    // brace.
    for (const char* bad : {"", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
                            "E621E1F8C-36C-495A-93FC-0C247A3E6E5F", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "{621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad));
    }
}

// A copy of the process (fork without exec) must not repeat the identifiers its parent makes next.
TEST(UuidTest, ForkedCopyDrawsDifferentIdentifiers) {
    (void)Uuid::random();  // whatever state the source keeps now exists in both processes
    // The pipe carries the child's 16 bytes back to the parent.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child draws and sends its identifier, then leaves through _exit, which skips atexit
    // handlers and the test framework's teardown in the copy.
    if (pid == 0) {
        const Uuid child = Uuid::random();
        const bool sent = ::write(fds[1], child.bytes.data(), child.bytes.size()) == 16;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent draws after the fork, so a state copied unchanged into both processes would give
    // both the same value.
    const Uuid parent = Uuid::random();
    Uuid child;
    EXPECT_EQ(::read(fds[0], child.bytes.data(), child.bytes.size()), 16);
    ::close(fds[0]);
    int status = 0;
    // Reaping the child confirms it exited with 0, meaning its write sent all 16 bytes.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(child, parent);
}

}  // namespace
}  // namespace corvane
