// The one typed JSON coding layer: every value type reads and writes its JSON form through
// JsonReader and JsonWriter, so the rules (absent optionals, strict integers, raw values,
// tagged variants, dates, bytes, UUIDs) are written once, here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Foundation/RawValue.h"
#include "Foundation/Uuid.h"

namespace corvane {

// One step of a coding path: an object key or an array index.
using CodingKey = std::variant<std::string, std::size_t>;
using CodingPath = std::vector<CodingKey>;

// Renders a coding path as "kind.payload[2].id" (empty path: "").
std::string describeCodingPath(const CodingPath& path);

// A failed decode: its kind, where it failed, and a description.
class DecodeError : public std::runtime_error {
public:
    enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };

    DecodeError(Kind kind, CodingPath codingPath, std::string description);

    Kind kind;
    CodingPath codingPath;
    std::string description;
};

// The one fixed decode description: a tagged variant with zero or several known case keys.
inline constexpr std::string_view kInvalidVariantKeyCount = "Invalid number of keys found, expected one.";

// A failed encode (a number that is not finite).
class EncodeError : public std::runtime_error {
public:
    explicit EncodeError(std::string description, CodingPath codingPath = {});
    CodingPath codingPath;
};

// How a document is written.
enum class JsonStyle {
    compact,        // no white space, keys in declaration order
    compactSorted,  // no white space, keys sorted
    prettySorted,   // two-space indentation, keys sorted
};

struct JsonOutput {
    JsonStyle style = JsonStyle::compact;
    bool escapeSlashes = false;  // write "/" as "\/"
};

// A read-only view of one JSON value together with its coding path.
class JsonReader {
public:
    JsonReader(const nlohmann::json& value, CodingPath path);

    const CodingPath& codingPath() const { return path_; }
    const nlohmann::json& raw() const { return *value_; }

    bool isNull() const;
    bool isObject() const;
    bool isArray() const;
    bool isString() const;

    // Scalars; each fails with typeMismatch (or dataCorrupted for a bad number) when the value
    // is not of that form.
    std::string string() const;
    bool boolean() const;
    double number() const;
    std::int64_t int64() const;
    std::uint64_t uint64() const;
    std::int32_t int32() const;
    std::uint32_t uint32() const;
    Date date() const;
    Bytes bytes() const;
    Uuid uuid() const;

    // A required member: keyNotFound when missing, valueNotFound when null; the value must be
    // an object (typeMismatch otherwise).
    JsonReader member(std::string_view key) const;
    // An optional member: absent when missing or null.
    std::optional<JsonReader> optionalMember(std::string_view key) const;
    bool contains(std::string_view key) const;
    // The members of an object, in key order.
    std::vector<std::pair<std::string, JsonReader>> members() const;
    // The elements of an array.
    std::vector<JsonReader> elements() const;

    // A tagged variant: the one member whose key is one of caseNames (other keys ignored), with
    // its value checked to be an object. Zero or several known keys fail with typeMismatch and
    // kInvalidVariantKeyCount at this reader's path.
    std::pair<std::string, JsonReader> variantCase(std::span<const std::string_view> caseNames) const;

    [[noreturn]] void fail(DecodeError::Kind kind, std::string description) const;
    [[noreturn]] void failTypeMismatch(std::string_view expected) const;

    template <class T>
    T read() const;
    template <class T>
    T required(std::string_view key) const {
        return member(key).template read<T>();
    }
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        auto m = optionalMember(key);
        if (!m) return std::nullopt;
        return m->template read<T>();
    }

private:
    const nlohmann::json* value_;
    CodingPath path_;
};

// A writable JSON value. Objects keep their keys in the order they are written. A writer
// returned by member(), element() or variantCase() stays valid until its parent gets another
// member or element: write a child completely before starting the next one.
class JsonWriter {
public:
    JsonWriter(nlohmann::ordered_json& value, CodingPath path);

    void string(std::string_view text);
    void boolean(bool flag);
    void number(double value);  // EncodeError when not finite
    void int64(std::int64_t value);
    void uint64(std::uint64_t value);
    void date(Date date);
    void bytes(const Bytes& bytes);
    void uuid(const Uuid& uuid);
    void emptyObject();
    void emptyArray();
    // Stores an untyped value (compact JSON of the agents kept as is).
    void value(const nlohmann::json& value);

    // A member of this object (turning the value into an object when it is not one yet).
    JsonWriter member(std::string_view key);
    // A new element at the end of this array.
    JsonWriter element();

    template <class T>
    void write(const T& value);
    template <class T>
    void field(std::string_view key, const T& value) {
        member(key).write(value);
    }
    template <class T>
    void field(std::string_view key, const std::optional<T>& value) {
        if (value) member(key).write(*value);
    }
    // A tagged-variant case: {"name": {...}}; returns the payload object's writer.
    JsonWriter variantCase(std::string_view caseName);

private:
    nlohmann::ordered_json* value_;
    CodingPath path_;
};

// --- Reading and writing of the basic types; value types add overloads of their own:
//     void fromJson(const JsonReader&, T&);  void toJson(JsonWriter&, const T&);

void fromJson(const JsonReader& r, std::string& out);
void fromJson(const JsonReader& r, bool& out);
void fromJson(const JsonReader& r, double& out);
void fromJson(const JsonReader& r, std::int64_t& out);
void fromJson(const JsonReader& r, std::uint64_t& out);
void fromJson(const JsonReader& r, std::int32_t& out);
void fromJson(const JsonReader& r, std::uint32_t& out);
void fromJson(const JsonReader& r, Date& out);
void fromJson(const JsonReader& r, Bytes& out);
void fromJson(const JsonReader& r, Uuid& out);
void fromJson(const JsonReader& r, nlohmann::json& out);

void toJson(JsonWriter& w, const std::string& value);
void toJson(JsonWriter& w, bool value);
void toJson(JsonWriter& w, double value);
void toJson(JsonWriter& w, std::int64_t value);
void toJson(JsonWriter& w, std::uint64_t value);
void toJson(JsonWriter& w, std::int32_t value);
void toJson(JsonWriter& w, std::uint32_t value);
void toJson(JsonWriter& w, Date value);
void toJson(JsonWriter& w, const Bytes& value);
void toJson(JsonWriter& w, const Uuid& value);
void toJson(JsonWriter& w, const nlohmann::json& value);

// Raw-value enumerations: the raw value's string, matched exactly (dataCorrupted otherwise).
template <class E>
requires std::is_enum_v<E>
void fromJson(const JsonReader& r, E& out) {
    const std::string text = r.string();
    auto value = fromString<E>(text);
    if (!value)
        r.fail(DecodeError::Kind::dataCorrupted,
               "Cannot initialize enumeration from invalid raw value \"" + text + "\"");
    out = *value;
}
template <class E>
requires std::is_enum_v<E>
void toJson(JsonWriter& w, E value) { w.string(toString(value)); }

template <class T>
void fromJson(const JsonReader& r, std::vector<T>& out) {
    std::vector<T> result;
    for (const auto& element : r.elements()) result.push_back(element.template read<T>());
    out = std::move(result);
}
template <class T>
void toJson(JsonWriter& w, const std::vector<T>& values) {
    w.emptyArray();
    for (const auto& v : values) w.element().write(v);
}

template <class T>
void fromJson(const JsonReader& r, std::map<std::string, T>& out) {
    std::map<std::string, T> result;
    for (const auto& [key, value] : r.members()) result.emplace(key, value.template read<T>());
    out = std::move(result);
}
template <class T>
void toJson(JsonWriter& w, const std::map<std::string, T>& values) {
    w.emptyObject();
    for (const auto& [key, value] : values) w.member(key).write(value);
}

template <class T>
T JsonReader::read() const {
    T value{};
    fromJson(*this, value);
    return value;
}

template <class T>
void JsonWriter::write(const T& value) {
    toJson(*this, value);
}

// --- Documents

namespace Json {

// Parses JSON text (RFC 8259, nesting at most kMaxDepth deep; an escaped lone surrogate, as
// JavaScript writes for a string cut inside an emoji, reads as U+FFFD). Failure: DecodeError
// dataCorrupted at the empty path, describing where the text is not valid JSON.
nlohmann::json parse(std::string_view text);
inline constexpr int kMaxDepth = 512;
// Where the text's brackets first nest deeper than `limit`, as parse counts them (brackets inside
// strings are not counted): the byte offset of the bracket that opens the level too deep; nothing
// where they never do.
std::optional<std::size_t> tooDeepAt(std::string_view text, int limit = kMaxDepth);

// Writes an untyped value in the given style. Invalid UTF-8 in strings is replaced by U+FFFD.
std::string dump(const nlohmann::json& value, JsonOutput output);
std::string dump(const nlohmann::ordered_json& value, JsonOutput output);

// Owns the document tree while a value is written into it.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    JsonWriter root();
    std::string dump(JsonOutput output) const;
    nlohmann::json toUntyped() const;

private:
    std::unique_ptr<nlohmann::ordered_json> value_;
};

// A parsed JSON document that owns its tree while typed values are read from it.
class ParsedDocument {
public:
    // Parses like Json::parse; failures are DecodeError.
    explicit ParsedDocument(std::string_view text);
    ~ParsedDocument();
    ParsedDocument(const ParsedDocument&) = delete;
    ParsedDocument& operator=(const ParsedDocument&) = delete;
    JsonReader root() const;

private:
    std::unique_ptr<nlohmann::json> value_;
};

// Tagged variants whose cases each carry their JSON key as `static constexpr std::string_view
// caseName`: `readCase(payloadReader, aCase)` reads one case's payload object and
// `writeCase(payloadWriter, aCase)` writes it (a case without payload writes {}).
template <class... Cases, class ReadCase>
void readTaggedVariant(const JsonReader& reader, std::variant<Cases...>& out, ReadCase readCase) {
    static constexpr std::array<std::string_view, sizeof...(Cases)> names{Cases::caseName...};
    const std::pair<std::string, JsonReader> selected = reader.variantCase(names);
    const std::string& name = selected.first;
    const JsonReader& payload = selected.second;
    auto tryCase = [&]<class Case>(std::type_identity<Case>) {
        if (name != Case::caseName) return false;
        Case value;
        readCase(payload, value);
        out = std::move(value);
        return true;
    };
    (tryCase(std::type_identity<Cases>{}) || ...);
}

template <class... Cases, class WriteCase>
void writeTaggedVariant(JsonWriter& writer, const std::variant<Cases...>& value, WriteCase writeCase) {
    std::visit(
        [&](const auto& c) {
            JsonWriter payload = writer.variantCase(std::remove_cvref_t<decltype(c)>::caseName);
            payload.emptyObject();
            writeCase(payload, c);
        },
        value);
}

// Decodes a typed value from a parsed document.
template <class T>
T decodeValue(const nlohmann::json& value) {
    return JsonReader(value, {}).template read<T>();
}

// Decodes a typed value from JSON text; every failure is a DecodeError.
template <class T>
T decode(std::string_view text) {
    const ParsedDocument document(text);
    return document.root().template read<T>();
}

// Encodes a typed value as JSON text.
template <class T>
std::string encode(const T& value, JsonOutput output) {
    Document document;
    document.root().write(value);
    return document.dump(output);
}

}  // namespace Json
}  // namespace corvane
