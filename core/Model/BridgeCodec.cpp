/*
 * Splits bytes read from a peer into newline-terminated lines, and turns a JSON document into one
 * such line. LineBuffer tracks three things: the bytes, the offset `start_` before which bytes are
 * consumed, and the offset `scanned_` up to which no newline lies. `nextLine` advances both
 * offsets. `dropConsumed` erases the consumed prefix and shifts `scanned_` to match, and `append`
 * calls it first, so a view returned by `nextLine` is invalid after the next append.
 */
#include "Model/BridgeCodec.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace corvane::BridgeCodec {

namespace {

// Every encoded line uses this one style; compact output puts no line breaks between tokens, which
// the one-value-per-line framing depends on.
constexpr JsonOutput kLineOutput{JsonStyle::compact, /*escapeSlashes=*/true};

std::string_view describe(CodecError::Kind kind) {
    switch (kind) {
        case CodecError::Kind::lineTooLong: return "The bridge line is longer than 1 MiB.";
        case CodecError::Kind::notFound: return "No bridge message was found.";
    }
    // Reached only for a kind value outside the listed enumerators.
    return "The bridge line could not be read.";
}

}  // namespace

CodecError::CodecError(Kind kind) : std::runtime_error(std::string(describe(kind))), kind(kind) {}

namespace detail {
Bytes finishLine(const Json::Document& document) {
    const std::string json = document.dump(kLineOutput);
    Bytes line;
    // The extra byte is for the newline, so the push_back below does not reallocate.
    line.reserve(json.size() + 1);
    line.assign(json.begin(), json.end());
    line.push_back('\n');
    return line;
}

void readText(std::string_view text, const std::function<void(const JsonReader&)>& read) {
    // The parsed document lives only for this call, so `read` must copy out whatever it needs.
    const nlohmann::json document = Json::parse(text);
    read(JsonReader(document, {}));
}
}  // namespace detail

void LineBuffer::append(std::span<const std::uint8_t> chunk) {
    // Freeing the consumed prefix first keeps memory to the unfinished line plus the new chunk.
    dropConsumed();
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
}

void LineBuffer::append(std::string_view chunk) {
    append(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
}

std::span<const std::uint8_t> LineBuffer::pending() const {
    return std::span<const std::uint8_t>(bytes_).subspan(start_);
}

Bytes LineBuffer::take() {
    dropConsumed();
    Bytes rest = std::move(bytes_);
    // A moved-from vector is valid but unspecified, so it is cleared before reuse.
    bytes_.clear();
    start_ = 0;
    scanned_ = 0;
    return rest;
}

std::optional<std::span<const std::uint8_t>> LineBuffer::nextLine() {
    while (true) {
        // Resumes past bytes already searched: with "abc" pending, scanned_ becomes 3; after
        // appending "d\n" the search starts at 3, finds the newline at 4, and returns "abcd".
        const std::size_t from = std::max(start_, scanned_);
        const void* found =
            from < bytes_.size() ? std::memchr(bytes_.data() + from, '\n', bytes_.size() - from) : nullptr;
        if (!found) {
            scanned_ = bytes_.size();
            return std::nullopt;
        }
        const std::size_t newline = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes_.data());
        const std::size_t lineStart = start_;
        // Consumed before it is checked: a bad line never comes back.
        start_ = newline + 1;
        scanned_ = start_;
        const std::size_t length = newline - lineStart;
        // A bare newline, such as each one in "\n\n", is consumed and skipped.
        if (length == 0) continue;
        // The length excludes the newline, so a line of exactly maxLineBytes bytes is accepted.
        if (length > maxLineBytes) throw CodecError(CodecError::Kind::lineTooLong);
        return std::span<const std::uint8_t>(bytes_).subspan(lineStart, length);
    }
}

void LineBuffer::dropConsumed() {
    if (start_ == 0) return;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
    // Keeps scanned_ relative to the new front: with "ab\ncd", after one line start_ is 3 and
    // scanned_ is 5; erasing 3 bytes leaves scanned_ at 2.
    scanned_ = scanned_ > start_ ? scanned_ - start_ : 0;
    start_ = 0;
}

void LineBuffer::finishDrain() {
    dropConsumed();
    // Once nextLine has returned nothing, the remaining bytes hold no newline, so any line they
    // begin is already too long; stopping here keeps the buffer from growing without bound.
    if (bytes_.size() > maxLineBytes) throw CodecError(CodecError::Kind::lineTooLong);
}

}  // namespace corvane::BridgeCodec
