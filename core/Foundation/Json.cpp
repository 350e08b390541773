/*
 * Turns JSON text into nlohmann::json trees and back, and reads and writes typed values through
 * them while keeping the path to each value for error messages. parse checks the text for nesting
 * depth, NUL bytes and lone surrogate escapes before the library parser runs, and reports each
 * failure as a DecodeError. A JsonReader points at one value in a tree and hands out child readers
 * whose paths extend its own; its accessors check the value's type and throw with that path.
 * JsonWriter does the same over an ordered_json, making its value an object or array as children
 * are asked for. ParsedDocument and Document own the trees, so each must outlive the readers and
 * writers taken from it.
 */
#include "Foundation/Json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Foundation/TextUtf8.h"

namespace corvane {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Gives the words that open a DecodeError message; the return after the switch only covers a value
// outside the four named kinds.
std::string describeKind(DecodeError::Kind kind) {
    switch (kind) {
        case DecodeError::Kind::typeMismatch: return "type mismatch";
        case DecodeError::Kind::keyNotFound: return "key not found";
        case DecodeError::Kind::valueNotFound: return "value not found";
        case DecodeError::Kind::dataCorrupted: return "data corrupted";
    }
    return "decode failure";
}

// For example typeMismatch with the path "a", 2 and the description "x" gives "type mismatch at
// a[2]: x"; with an empty path the " at ..." part is left out.
std::string decodeMessage(DecodeError::Kind kind, const CodingPath& path, const std::string& description) {
    std::string message = describeKind(kind);
    if (!path.empty()) message += " at " + describeCodingPath(path);
    message += ": " + description;
    return message;
}

const char* typeName(const nlohmann::json& value) { return value.type_name(); }

// Returns a copy, so the parent's path stays as it was and each child gets its own.
CodingPath appending(const CodingPath& path, CodingKey key) {
    CodingPath result = path;
    result.push_back(std::move(key));
    return result;
}

}  // namespace

namespace Json {

// Counts brackets outside strings and returns the offset of the first one that takes the depth
// past `limit`: with a limit of 2, "[[[1]]]" gives 2. Validity is not checked; closers only lower
// the count.
std::optional<std::size_t> tooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return at;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return std::nullopt;
}

}  // namespace Json

namespace {

// The code unit of a six-character "\\u" escape starting at `at` (the backslash), or -1.
int escapedUnit(std::string_view text, std::size_t at) {
    // Needs six characters: backslash, "u" and four hex digits. For example the digits 00e9 give
    // ((0*16+0)*16+14)*16+9 = 233.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = Text::asciiHexValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JavaScript writes half of a surrogate pair as a lone escape (backslash, "u", D83D) when a
// string was cut inside an emoji; such an escape is rewritten to name U+FFFD (same length)
// instead of failing the whole document. Nothing is copied unless one is found.
std::optional<std::string> replacingLoneSurrogates(std::string_view text) {
    std::optional<std::string> fixed;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            // Outside a string only a quote matters; in JSON text escapes occur only inside
            // strings.
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
        } else if (c == '\\') {
            const int unit = escapedUnit(text, i);
            if (unit < 0) {
                // With the loop's own step this passes both characters, so an escaped quote does
                // not end the string.
                ++i;  // a two-character escape
                continue;
            }
            // A high half followed at once by a low half is a proper pair of twelve characters;
            // eleven plus the loop's step passes both. No second escape gives -1, which is no low
            // half.
            if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
                i += 11;
                continue;
            }
            if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                if (!fixed) fixed = std::string(text);
                // Only the four hex digits change, so the copy keeps the source's length and the
                // offsets of the scan, which reads `text`, still fit it.
                fixed->replace(i + 2, 4, "FFFD");
            }
            // Together with the loop's step this passes the six-character escape.
            i += 5;
        }
    }
    return fixed;
}

// Puts a backslash before each slash, so "a/b" becomes "a\/b"; counting first lets text without a
// slash come back untouched and the output be reserved at its final size.
std::string escapingSlashes(std::string text) {
    std::size_t count = 0;
    for (const char c : text) count += c == '/';
    if (count == 0) return text;
    std::string out;
    out.reserve(text.size() + count);
    for (const char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

// Copies an ordered_json into nlohmann::json all the way down; the plain json keeps object keys in
// a std::map, so the copy lists them in byte order.
nlohmann::json sortedCopy(const OrderedJson& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : value.items()) object[key] = sortedCopy(member);
            return object;
        }
        case nlohmann::json::value_t::array: {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& element : value) array.push_back(sortedCopy(element));
            return array;
        }
        default: return nlohmann::json(value);
    }
}

template <class J>
std::string dumpValue(const J& value, JsonOutput output) {
    // Pretty output indents by two spaces and -1 writes one line; non-ASCII stays UTF-8, and
    // invalid UTF-8 in strings is written as U+FFFD instead of throwing.
    const int indent = output.style == JsonStyle::prettySorted ? 2 : -1;
    std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    return output.escapeSlashes ? escapingSlashes(std::move(text)) : text;
}

}  // namespace

// Names are joined by dots and indices put in brackets: "items", 3, "name" gives "items[3].name",
// and a path opening with an index gives "[0].a".
std::string describeCodingPath(const CodingPath& path) {
    std::string text;
    for (const auto& key : path) {
        if (const auto* name = std::get_if<std::string>(&key)) {
            if (!text.empty()) text += '.';
            text += *name;
        } else {
            text += '[' + std::to_string(std::get<std::size_t>(key)) + ']';
        }
    }
    return text;
}

// The base class is built before the members, so the message is made from the arguments before
// they are moved into the fields.
DecodeError::DecodeError(Kind kind, CodingPath codingPath, std::string description)
    : std::runtime_error(decodeMessage(kind, codingPath, description)),
      kind(kind),
      codingPath(std::move(codingPath)),
      description(std::move(description)) {}

EncodeError::EncodeError(std::string description, CodingPath codingPath)
    : std::runtime_error(description), codingPath(std::move(codingPath)) {}

// --- JsonReader

JsonReader::JsonReader(const nlohmann::json& value, CodingPath path) : value_(&value), path_(std::move(path)) {}

bool JsonReader::isNull() const { return value_->is_null(); }
bool JsonReader::isObject() const { return value_->is_object(); }
bool JsonReader::isArray() const { return value_->is_array(); }
bool JsonReader::isString() const { return value_->is_string(); }

// Always throws; the readers below rely on it to stop at a failed check.
void JsonReader::fail(DecodeError::Kind kind, std::string description) const {
    throw DecodeError(kind, path_, std::move(description));
}

void JsonReader::failTypeMismatch(std::string_view expected) const {
    // A null where a value was expected reports valueNotFound rather than typeMismatch; otherwise
    // the message reads for example "Expected to decode string but found number instead."
    if (value_->is_null())
        fail(DecodeError::Kind::valueNotFound, "Expected " + std::string(expected) + " but found null instead.");
    fail(DecodeError::Kind::typeMismatch,
         "Expected to decode " + std::string(expected) + " but found " + typeName(*value_) + " instead.");
}

std::string JsonReader::string() const {
    if (!value_->is_string()) failTypeMismatch("string");
    return value_->get_ref<const std::string&>();
}

bool JsonReader::boolean() const {
    if (!value_->is_boolean()) failTypeMismatch("bool");
    return value_->get<bool>();
}

double JsonReader::number() const {
    if (!value_->is_number()) failTypeMismatch("number");
    return value_->get<double>();
}

namespace {

// A JSON number as an integer in [low, high], accepting floating-point values that are exactly whole.
template <class T>
T readInteger(const JsonReader& reader, const nlohmann::json& value, std::string_view name) {
    // nlohmann keeps a number as unsigned, signed or floating, each checked below. For Int32,
    // 3000000000 arrives unsigned, exceeds 2147483647 and fails as dataCorrupted.
    constexpr auto low = std::numeric_limits<T>::min();
    constexpr auto high = std::numeric_limits<T>::max();
    auto outOfRange = [&](const std::string& shown) {
        reader.fail(DecodeError::Kind::dataCorrupted,
                    "Parsed JSON number <" + shown + "> does not fit in " + std::string(name) + ".");
    };
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(high)) outOfRange(std::to_string(v));
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0) outOfRange(std::to_string(v));
            if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(high)) outOfRange(std::to_string(v));
        } else {
            if (v < static_cast<std::int64_t>(low) || v > static_cast<std::int64_t>(high))
                outOfRange(std::to_string(v));
        }
        return static_cast<T>(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // 2^64 and 2^63 are exact doubles; the upper bounds are exclusive.
        const double lowBound = static_cast<double>(low);
        // digits is 31, 32, 63 or 64 for the four types, so this is max + 1. A whole 5.0 passes,
        // 5.5 fails.
        const double highBound = std::ldexp(1.0, std::numeric_limits<T>::digits);
        if (!std::isfinite(v) || std::trunc(v) != v || v < lowBound || v >= highBound) outOfRange(value.dump());
        return static_cast<T>(v);
    }
    reader.failTypeMismatch(name);
}

}  // namespace

std::int64_t JsonReader::int64() const { return readInteger<std::int64_t>(*this, *value_, "Int64"); }
std::uint64_t JsonReader::uint64() const { return readInteger<std::uint64_t>(*this, *value_, "UInt64"); }
std::int32_t JsonReader::int32() const { return readInteger<std::int32_t>(*this, *value_, "Int32"); }
std::uint32_t JsonReader::uint32() const { return readInteger<std::uint32_t>(*this, *value_, "UInt32"); }

Date JsonReader::date() const { return Date{number()}; }

Bytes JsonReader::bytes() const {
    auto decoded = Base64::decode(string());
    // A value that is no string already fails as a type mismatch inside string(), before Base64 is
    // tried.
    if (!decoded) fail(DecodeError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
    return std::move(*decoded);
}

Uuid JsonReader::uuid() const {
    const std::string text = string();
    auto parsed = Uuid::parse(text);
    if (!parsed) fail(DecodeError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    return *parsed;
}

// An absent key fails as keyNotFound and a null one as valueNotFound, each with the key already on
// the path so the error names it.
JsonReader JsonReader::member(std::string_view key) const {
    if (!value_->is_object()) failTypeMismatch("a keyed container");
    const auto it = value_->find(key);
    CodingPath path = appending(path_, std::string(key));
    if (it == value_->end()) {
        throw DecodeError(DecodeError::Kind::keyNotFound, std::move(path),
                          "No value associated with key \"" + std::string(key) + "\".");
    }
    if (it->is_null()) {
        throw DecodeError(DecodeError::Kind::valueNotFound, std::move(path),
                          "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
    }
    return JsonReader(*it, std::move(path));
}

// An absent key and a null value both give nothing, while a value that is no object still throws.
std::optional<JsonReader> JsonReader::optionalMember(std::string_view key) const {
    if (!value_->is_object()) failTypeMismatch("a keyed container");
    const auto it = value_->find(key);
    if (it == value_->end() || it->is_null()) return std::nullopt;
    return JsonReader(*it, appending(path_, std::string(key)));
}

// Never throws: a non-object answers false, and a key holding null counts as present.
bool JsonReader::contains(std::string_view key) const { return value_->is_object() && value_->contains(key); }

// Members come in the underlying json's order, which for nlohmann::json is byte order of the keys;
// each reader's path ends with its key.
std::vector<std::pair<std::string, JsonReader>> JsonReader::members() const {
    if (!value_->is_object()) failTypeMismatch("a keyed container");
    std::vector<std::pair<std::string, JsonReader>> result;
    result.reserve(value_->size());
    for (auto it = value_->begin(); it != value_->end(); ++it) {
        result.emplace_back(it.key(), JsonReader(it.value(), appending(path_, it.key())));
    }
    return result;
}

std::vector<JsonReader> JsonReader::elements() const {
    if (!value_->is_array()) failTypeMismatch("an array");
    std::vector<JsonReader> result;
    result.reserve(value_->size());
    std::size_t index = 0;
    for (const auto& element : *value_) result.emplace_back(element, appending(path_, index++));
    return result;
}

// Exactly one of `caseNames` must be a key here; other keys are ignored. With "a" and "b",
// {"a":{},"c":1} gives "a", while {"a":{},"b":{}} or {} fails. The payload must be an object.
std::pair<std::string, JsonReader> JsonReader::variantCase(std::span<const std::string_view> caseNames) const {
    if (!value_->is_object()) failTypeMismatch("a keyed container");
    const nlohmann::json* found = nullptr;
    std::string foundName;
    for (const auto name : caseNames) {
        const auto it = value_->find(name);
        if (it == value_->end()) continue;
        if (found) fail(DecodeError::Kind::typeMismatch, std::string(kInvalidVariantKeyCount));
        found = &*it;
        foundName = std::string(name);
    }
    if (!found) fail(DecodeError::Kind::typeMismatch, std::string(kInvalidVariantKeyCount));
    JsonReader payload(*found, appending(path_, foundName));
    if (!found->is_object()) payload.failTypeMismatch("a keyed container");
    return {foundName, std::move(payload)};
}

// --- JsonWriter

JsonWriter::JsonWriter(nlohmann::ordered_json& value, CodingPath path) : value_(&value), path_(std::move(path)) {}

void JsonWriter::string(std::string_view text) { *value_ = std::string(text); }
void JsonWriter::boolean(bool flag) { *value_ = flag; }

void JsonWriter::number(double value) {
    // NaN and the infinities have no JSON form, so they are refused instead of being written.
    if (!std::isfinite(value))
        throw EncodeError("Unable to encode " + std::to_string(value) + " directly in JSON.", path_);
    *value_ = value;
}

void JsonWriter::int64(std::int64_t value) { *value_ = value; }
void JsonWriter::uint64(std::uint64_t value) { *value_ = value; }

void JsonWriter::date(Date date) {
    // Below 2^53 in magnitude every whole double converts to int64 and back unchanged; -0 stays a
    // double so its sign survives. 1500.0 is written as 1500, 1500.5 as a number.
    const double ms = date.millisecondsSince1970;
    // Whole milliseconds are written without a fraction; the value reads back bit for bit.
    if (std::isfinite(ms) && std::trunc(ms) == ms && std::fabs(ms) < 9007199254740992.0 &&
        !(ms == 0 && std::signbit(ms))) {
        *value_ = static_cast<std::int64_t>(ms);
    } else {
        number(ms);
    }
}

void JsonWriter::bytes(const Bytes& bytes) { *value_ = Base64::encode(bytes); }
void JsonWriter::uuid(const Uuid& uuid) { *value_ = uuid.uuidString(); }
void JsonWriter::emptyObject() { *value_ = OrderedJson::object(); }
void JsonWriter::emptyArray() { *value_ = OrderedJson::array(); }
void JsonWriter::value(const nlohmann::json& value) { *value_ = OrderedJson(value); }

JsonWriter JsonWriter::member(std::string_view key) {
    // A scalar or null held here is replaced by an empty object first; asking for the same key
    // twice gives the same slot.
    if (!value_->is_object()) *value_ = OrderedJson::object();
    auto& slot = (*value_)[std::string(key)];
    return JsonWriter(slot, appending(path_, std::string(key)));
}

JsonWriter JsonWriter::element() {
    // The new index is the size before the push, so an array of two gives index 2; the writer
    // fills the null placeholder.
    if (!value_->is_array()) *value_ = OrderedJson::array();
    const std::size_t index = value_->size();
    value_->push_back(nullptr);
    return JsonWriter(value_->back(), appending(path_, index));
}

JsonWriter JsonWriter::variantCase(std::string_view caseName) {
    *value_ = OrderedJson::object();
    JsonWriter payload = member(caseName);
    payload.emptyObject();
    return payload;
}

// --- basic types

void fromJson(const JsonReader& r, std::string& out) { out = r.string(); }
void fromJson(const JsonReader& r, bool& out) { out = r.boolean(); }
void fromJson(const JsonReader& r, double& out) { out = r.number(); }
void fromJson(const JsonReader& r, std::int64_t& out) { out = r.int64(); }
void fromJson(const JsonReader& r, std::uint64_t& out) { out = r.uint64(); }
void fromJson(const JsonReader& r, std::int32_t& out) { out = r.int32(); }
void fromJson(const JsonReader& r, std::uint32_t& out) { out = r.uint32(); }
void fromJson(const JsonReader& r, Date& out) { out = r.date(); }
void fromJson(const JsonReader& r, Bytes& out) { out = r.bytes(); }
void fromJson(const JsonReader& r, Uuid& out) { out = r.uuid(); }
void fromJson(const JsonReader& r, nlohmann::json& out) { out = r.raw(); }

void toJson(JsonWriter& w, const std::string& value) { w.string(value); }
void toJson(JsonWriter& w, bool value) { w.boolean(value); }
void toJson(JsonWriter& w, double value) { w.number(value); }
void toJson(JsonWriter& w, std::int64_t value) { w.int64(value); }
void toJson(JsonWriter& w, std::uint64_t value) { w.uint64(value); }
void toJson(JsonWriter& w, std::int32_t value) { w.int64(value); }
void toJson(JsonWriter& w, std::uint32_t value) { w.uint64(value); }
void toJson(JsonWriter& w, Date value) { w.date(value); }
void toJson(JsonWriter& w, const Bytes& value) { w.bytes(value); }
void toJson(JsonWriter& w, const Uuid& value) { w.uuid(value); }
void toJson(JsonWriter& w, const nlohmann::json& value) { w.value(value); }

// --- documents

namespace Json {

nlohmann::json parse(std::string_view text) {
    // Checked before the parser (which keeps its own stack) and the tree's destructor see the text.
    if (tooDeepAt(text)) {
        throw DecodeError(DecodeError::Kind::dataCorrupted, {},
                          "The given data nests deeper than " + std::to_string(kMaxDepth) + " levels.");
    }
    // The parser takes a NUL byte for the end of the input; no JSON text holds one.
    if (text.find('\0') != std::string_view::npos) {
        throw DecodeError(DecodeError::Kind::dataCorrupted, {},
                          "The given data was not valid JSON. It holds a NUL byte.");
    }
    try {
        // The copy is parsed only when a lone surrogate escape was rewritten; otherwise the
        // caller's text is parsed in place.
        if (const auto fixed = replacingLoneSurrogates(text))
            return nlohmann::json::parse(fixed->begin(), fixed->end());
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw DecodeError(DecodeError::Kind::dataCorrupted, {},
                          std::string("The given data was not valid JSON. ") + error.what());
    }
}

std::string dump(const nlohmann::json& value, JsonOutput output) { return dumpValue(value, output); }

std::string dump(const nlohmann::ordered_json& value, JsonOutput output) {
    // Compact output keeps the order members were written in; the pretty style sorts keys through
    // sortedCopy.
    if (output.style == JsonStyle::compact) return dumpValue(value, output);
    return dumpValue(sortedCopy(value), output);
}

// The parsed tree lives on the heap, owned here, and readers from root() point into it.
ParsedDocument::ParsedDocument(std::string_view text) : value_(std::make_unique<nlohmann::json>(parse(text))) {}
ParsedDocument::~ParsedDocument() = default;
JsonReader ParsedDocument::root() const { return JsonReader(*value_, {}); }

Document::Document() : value_(std::make_unique<OrderedJson>()) {}
Document::~Document() = default;

JsonWriter Document::root() { return JsonWriter(*value_, {}); }

std::string Document::dump(JsonOutput output) const { return Json::dump(*value_, output); }

// Returns a copy whose object keys are in byte order, since nlohmann::json sorts them.
nlohmann::json Document::toUntyped() const { return sortedCopy(*value_); }

}  // namespace Json
}  // namespace corvane
