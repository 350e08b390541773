// The newline-delimited JSON framing that both ends of the bridge socket use: one compact JSON
// value per line, at most maxLineBytes long, so a peer can never make the other end hold more
// than one unfinished line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Json.h"

namespace corvane::BridgeCodec {

// The longest line a reader accepts, newline not counted.
inline constexpr std::size_t maxLineBytes = 1048576;

class CodecError : public std::runtime_error {
public:
    enum class Kind { lineTooLong, notFound };

    explicit CodecError(Kind kind);

    Kind kind;

    bool operator==(const CodecError& other) const { return kind == other.kind; }
};

// Bytes read from a peer, with a memory of how far they were already searched for a newline,
// so that a long line arriving in many chunks is scanned only once.
class LineBuffer {
public:
    LineBuffer() = default;
    explicit LineBuffer(Bytes bytes) : bytes_(std::move(bytes)) {}

    void append(std::span<const std::uint8_t> chunk);
    void append(std::string_view chunk);

    // The bytes not consumed yet: at most the start of an unfinished line after a drain.
    std::span<const std::uint8_t> pending() const;
    std::size_t size() const { return bytes_.size() - start_; }
    bool empty() const { return size() == 0; }
    // Gives up the pending bytes, leaving the buffer empty.
    Bytes take();

    // Consumes and returns the next complete non-empty line (without its newline), or nothing
    // when no newline is left. A line longer than maxLineBytes is consumed and then throws
    // lineTooLong. The view stays valid until the buffer is next changed.
    std::optional<std::span<const std::uint8_t>> nextLine();
    // Frees the consumed bytes.
    void dropConsumed();
    // Ends a drain: drops consumed bytes, then throws lineTooLong (keeping the bytes) when the
    // unfinished rest is already longer than any line may be.
    void finishDrain();

private:
    Bytes bytes_;
    std::size_t start_ = 0;    // consumed bytes before this offset
    std::size_t scanned_ = 0;  // no newline lies between start_ and this offset
};

namespace detail {
Bytes finishLine(const Json::Document& document);
// Parses JSON text and hands the document's root to `read`; keeps the JSON library's full
// header out of every caller.
void readText(std::string_view text, const std::function<void(const JsonReader&)>& read);
}  // namespace detail

// The value's compact JSON in declaration order, "/" written as "\/", then one newline byte.
// An encoding failure is thrown unchanged.
template <class T>
Bytes encodeLine(const T& value) {
    Json::Document document;
    document.root().write(value);
    return detail::finishLine(document);
}

// Decodes one value from JSON bytes; every failure is thrown unchanged (DecodeError).
template <class T>
T decode(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::optional<T> value;
    detail::readText(text, [&](const JsonReader& root) { value = root.template read<T>(); });
    return std::move(*value);
}

// Decodes every complete line in the buffer, in order, consuming them; empty lines are skipped
// and an unfinished line stays for the next call. Each line is consumed before it is checked,
// so after a throw the failing line is gone, the lines before it are lost with the result, and
// the bytes after it stay.
template <class T>
std::vector<T> drainLines(LineBuffer& buffer) {
    std::vector<T> values;
    try {
        while (auto line = buffer.nextLine()) {
            values.push_back(decode<T>(*line));
        }
    } catch (...) {
        buffer.dropConsumed();
        throw;
    }
    buffer.finishDrain();
    return values;
}

// The same over a plain byte buffer, for a caller that drains once; a reader that appends
// chunks and drains after each keeps a LineBuffer so long lines are not searched again.
template <class T>
std::vector<T> drainLines(Bytes& buffer) {
    LineBuffer lines(std::move(buffer));
    try {
        auto values = drainLines<T>(lines);
        buffer = lines.take();
        return values;
    } catch (...) {
        buffer = lines.take();
        throw;
    }
}

}  // namespace corvane::BridgeCodec
