// The bridge's line codec on bytes as a peer may send them: draining never fails otherwise than
// with a codec or decoding error, gives the same envelopes however the bytes arrive in chunks,
// and every envelope it gives re-encodes to one line that decodes to the same envelope.
#include <algorithm>
#include <optional>
#include <vector>

#include "Foundation/Json.h"
#include "FuzzTarget.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

namespace corvane::fuzz {
namespace {

using BridgeCodec::CodecError;

// The envelopes of one drain, or nothing when it threw.
using Drained = std::optional<std::vector<BridgeEnvelope>>;

std::span<const std::uint8_t> spanOf(const Bytes& bytes) { return bytes; }

// A value's line: compact, one newline at its end and none before, every "/" escaped, and
// decoding to the value again.
template <class T>
void checkLine(const T& value) {
    const Bytes line = BridgeCodec::encodeLine(value);
    require(!line.empty() && line.back() == '\n', "an encoded line ends with its newline");
    require(std::count(line.begin(), line.end(), '\n') == 1, "an encoded line holds one newline");
    for (std::size_t i = 0; i < line.size(); ++i) {
        require(line[i] != '/' || (i > 0 && line[i - 1] == '\\'), "an encoded line escapes every slash");
    }
    const T again = BridgeCodec::decode<T>(spanOf(line).first(line.size() - 1));
    require(again == value, "an encoded line decodes to the same value");
    require(BridgeCodec::encodeLine(again) == line, "encoding is stable");
}

// One line decoded on its own, as each of the bridge's message types.
std::optional<BridgeEnvelope> decodeAlone(std::span<const std::uint8_t> line) {
    try {
        const HookPayload payload = BridgeCodec::decode<HookPayload>(line);
        checkLine(payload);
    } catch (const DecodeError&) {
    }
    try {
        const HookDirective directive = BridgeCodec::decode<HookDirective>(line);
        checkLine(directive);
    } catch (const DecodeError&) {
    }
    try {
        BridgeEnvelope envelope = BridgeCodec::decode<BridgeEnvelope>(line);
        checkLine(envelope);
        return envelope;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

Drained drainWhole(const Bytes& input, Bytes& rest) {
    rest = input;
    try {
        std::vector<BridgeEnvelope> envelopes = BridgeCodec::drainLines<BridgeEnvelope>(rest);
        return envelopes;
    } catch (const CodecError&) {
    } catch (const DecodeError&) {
    }
    return std::nullopt;
}

// The same bytes arriving `chunk` bytes at a time, drained after each chunk as the socket
// readers do; nothing once a drain throws.
Drained drainInChunks(const Bytes& input, std::size_t chunk) {
    BridgeCodec::LineBuffer buffer;
    std::vector<BridgeEnvelope> envelopes;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        buffer.append(spanOf(input).subspan(at, std::min(chunk, input.size() - at)));
        try {
            for (BridgeEnvelope& envelope : BridgeCodec::drainLines<BridgeEnvelope>(buffer)) {
                envelopes.push_back(std::move(envelope));
            }
        } catch (const CodecError&) {
            return std::nullopt;
        } catch (const DecodeError&) {
            return std::nullopt;
        }
    }
    return envelopes;
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const Bytes input(data, data + size);

    // Line by line, as drainLines reads them.
    std::vector<BridgeEnvelope> byLine;
    bool everyLineDecodes = true;
    std::size_t start = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\n') continue;
        const auto line = spanOf(input).subspan(start, i - start);
        start = i + 1;
        if (line.empty()) continue;
        if (line.size() > BridgeCodec::maxLineBytes) {
            everyLineDecodes = false;
            continue;
        }
        if (auto envelope = decodeAlone(line)) {
            byLine.push_back(std::move(*envelope));
        } else {
            everyLineDecodes = false;
        }
    }
    const std::size_t unfinished = input.size() - start;

    Bytes rest;
    const Drained whole = drainWhole(input, rest);
    if (everyLineDecodes && unfinished <= BridgeCodec::maxLineBytes) {
        require(whole.has_value(), "a buffer of decodable lines drains");
        require(*whole == byLine, "draining gives the lines' envelopes in order");
        require(rest == Bytes(input.end() - static_cast<std::ptrdiff_t>(unfinished), input.end()),
                "draining keeps exactly the unfinished line");
    } else {
        require(!whole.has_value(), "a buffer with a bad line does not drain");
    }

    // However the bytes are cut into chunks, the same envelopes come out.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 97;
    require(drainInChunks(input, chunk) == whole, "chunked draining gives the same envelopes");
    return 0;
}
