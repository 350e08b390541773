/*
 * Tests the newline-delimited JSON framing of bridge envelopes: exact golden bytes from
 * encodeLine, round trips through decode, and how drainLines pulls complete lines out of a
 * LineBuffer or a plain byte vector. The drain tests pin what is left in the buffer after each
 * outcome. Unfinished lines wait, empty lines are skipped, a line over maxLineBytes raises
 * CodecError::lineTooLong, and an undecodable line is consumed before the decoder's own
 * DecodeError escapes. Values already decoded in a failing call are lost with the throw, while
 * bytes after the failing line stay for the next call.
 */
#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

namespace corvane {
namespace {

using BridgeCodec::CodecError;
using BridgeCodec::LineBuffer;
using BridgeCodec::maxLineBytes;

const std::string kHelloLine = "{\"hello\":{\"protocolVersion\":1}}\n";
const std::string kAckLine = "{\"ack\":{}}\n";

std::string textOf(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// An ack envelope line (without newline) of exactly `length` bytes, padded by an ignored key.
std::string ackLineOfLength(std::size_t length) {
    const std::string head = R"({"ack":{},"pad":")";
    const std::string tail = R"("})";
    // The head is 17 bytes and the tail 2, so length must be at least 19 or the subtraction wraps
    // around size_t; a length of 25 gives 25 - 17 - 2 = 6 padding x's.
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

template <class T = BridgeEnvelope>
std::vector<T> drain(LineBuffer& buffer) {
    return BridgeCodec::drainLines<T>(buffer);
}

// Returns the kind of the CodecError that drain throws. If drain returns normally, it records a
// failure and returns notFound so that a comparison with lineTooLong also fails. Any other
// exception, such as DecodeError, propagates and fails the test.
CodecError::Kind codecFailure(LineBuffer& buffer) {
    try {
        drain(buffer);
    } catch (const CodecError& error) {
        return error.kind;
    }
    ADD_FAILURE() << "no codec error";
    return CodecError::Kind::notFound;
}

TEST(BridgeCodecGolden, AckIsElevenBytes) {
    const Bytes line = BridgeCodec::encodeLine(BridgeEnvelope(BridgeEnvelope::Ack{}));
    // The golden text and byte count fix the wire format, so any change to key order, spacing or
    // escaping shows up here.
    EXPECT_EQ(textOf(line), "{\"ack\":{}}\n");
    EXPECT_EQ(line.size(), 11u);
}

TEST(BridgeCodecGolden, HelloIsThirtyTwoBytes) {
    const Bytes line = BridgeCodec::encodeLine(BridgeEnvelope(BridgeEnvelope::Hello{BridgeEnvelope::protocolVersion}));
    EXPECT_EQ(textOf(line), kHelloLine);
    EXPECT_EQ(line.size(), 32u);
}

TEST(BridgeCodecGolden, HookPayloadEscapesSlashesAndCarriesRawBytes) {
    // Standard input that is neither UTF-8 nor JSON, and ends in a newline of its own.
    const Bytes stdinBytes = {0xFF, 0xFE, 0x00, 0x7B, 0x80, 0xC3, 0x28, 0x0A};
    const HookPayload payload{
        .source = "claude-code",
        .eventName = "PreToolUse",
        .wantsDirective = true,
        .cwd = "/Users/ada/src/corvane",
        .terminal = TerminalInfo{.app = "iTerm.app", .tty = "/dev/ttys004"},
        .agentPID = 4242,
        .payload = stdinBytes,
        .receivedAt = Date{1718000000123.25},
    };
    const Bytes line = BridgeCodec::encodeLine(BridgeEnvelope(payload));
    // Forward slashes are written as \/ both in plain strings and inside the Base64 text. Raw
    // standard input travels as Base64 so that NUL and non-UTF-8 bytes survive, the fractional
    // timestamp keeps its fraction, and the payload case nests its value under "_0".
    EXPECT_EQ(textOf(line),
              R"({"hookPayload":{"_0":{"source":"claude-code","eventName":"PreToolUse","wantsDirective":true,)"
              R"("cwd":"\/Users\/ada\/src\/corvane","terminal":{"app":"iTerm.app","tty":"\/dev\/ttys004"},)"
              R"("agentPID":4242,"payload":"\/\/4Ae4DDKAo=","receivedAt":1718000000123.25}}})"
              "\n");
    const auto back = BridgeCodec::decode<BridgeEnvelope>(line);
    ASSERT_TRUE(std::holds_alternative<HookPayload>(back.value));
    // The bytes come back identical, including the trailing newline byte that belongs to the
    // payload and not to the framing.
    EXPECT_EQ(std::get<HookPayload>(back.value).payload, stdinBytes);
    EXPECT_EQ(back, BridgeEnvelope(payload));
}

TEST(BridgeCodecGolden, DeferredDirectiveHasNoReason) {
    const Bytes line = BridgeCodec::encodeLine(BridgeEnvelope(HookDirective::from(PermissionDecision::deferred)));
    // A directive with no reason omits the reason key entirely instead of writing null.
    EXPECT_EQ(textOf(line), "{\"directive\":{\"_0\":{\"action\":\"defer\"}}}\n");
}

TEST(BridgeCodec, EncodingFailureReachesTheCaller) {
    const HookPayload payload{.source = "s", .receivedAt = Date{std::numeric_limits<double>::infinity()}};
    // An infinite timestamp has no JSON number form, so encodeLine throws EncodeError instead of
    // producing a line.
    EXPECT_THROW(BridgeCodec::encodeLine(BridgeEnvelope(payload)), EncodeError);
}

TEST(BridgeCodecDrain, EmptyLinesAreSkipped) {
    LineBuffer buffer;
    buffer.append("\n\n" + kAckLine);
    EXPECT_EQ(drain(buffer), std::vector<BridgeEnvelope>{BridgeEnvelope::Ack{}});
    // Empty lines produce no value and leave nothing pending.
    EXPECT_TRUE(buffer.empty());
}

TEST(BridgeCodecDrain, UnfinishedLineWaitsForItsNewline) {
    LineBuffer buffer;
    const std::string third = kAckLine.substr(0, 5);
    buffer.append(kHelloLine + kAckLine + third);
    // The hello line carries version 1 yet equals a default Hello{}, because the default version
    // is 1.
    EXPECT_EQ(drain(buffer), (std::vector<BridgeEnvelope>{BridgeEnvelope::Hello{}, BridgeEnvelope::Ack{}}));
    EXPECT_EQ(textOf(buffer.pending()), third);

    // A complete JSON object without its newline is still unfinished.
    buffer.append(kAckLine.substr(5, kAckLine.size() - 6));
    // The five-byte tail joined to the new bytes now forms a full JSON object, but drain still
    // returns nothing because no newline has arrived.
    EXPECT_TRUE(drain(buffer).empty());
    EXPECT_EQ(textOf(buffer.pending()), "{\"ack\":{}}");

    buffer.append("\n");
    EXPECT_EQ(drain(buffer), std::vector<BridgeEnvelope>{BridgeEnvelope::Ack{}});
    EXPECT_TRUE(buffer.empty());
}

TEST(BridgeCodecDrain, CarriageReturnStaysInTheLineAsJsonWhiteSpace) {
    LineBuffer buffer;
    buffer.append("{\"ack\":{}}\r\n\r\n");
    // The second line is a lone carriage return: not empty, and not JSON either.
    EXPECT_THROW(drain(buffer), DecodeError);
    // The failing call consumed both lines, so the buffer is empty before this append. A carriage
    // return before the newline decodes because JSON treats it as white space.
    buffer.append("{\"ack\":{}}\r\n");
    EXPECT_EQ(drain(buffer), std::vector<BridgeEnvelope>{BridgeEnvelope::Ack{}});
}

TEST(BridgeCodecDrain, LineOfExactlyTheLimitIsDecoded) {
    // The limit counts the line without its newline, so a line of exactly maxLineBytes bytes still
    // decodes.
    const std::string line = ackLineOfLength(maxLineBytes);
    ASSERT_EQ(line.size(), maxLineBytes);
    LineBuffer buffer;
    buffer.append(line + "\n");
    EXPECT_EQ(drain(buffer), std::vector<BridgeEnvelope>{BridgeEnvelope::Ack{}});
    EXPECT_TRUE(buffer.empty());
}

TEST(BridgeCodecDrain, CompleteLineOverTheLimitIsConsumedAndRejected) {
    LineBuffer buffer;
    // The overlong line is terminated by a newline, so drain removes it through that newline
    // before throwing.
    buffer.append(kHelloLine + ackLineOfLength(maxLineBytes + 1) + "\n" + kAckLine);
    EXPECT_EQ(codecFailure(buffer), CodecError::Kind::lineTooLong);
    // The hello went with the failed call; the line after the long one is still there.
    EXPECT_EQ(textOf(buffer.pending()), kAckLine);
    EXPECT_EQ(drain(buffer), std::vector<BridgeEnvelope>{BridgeEnvelope::Ack{}});
}

TEST(BridgeCodecDrain, UnfinishedRestOverTheLimitIsRejectedAndKept) {
    LineBuffer buffer;
    // An unfinished rest of exactly maxLineBytes bytes is still allowed to wait for its newline.
    buffer.append(std::string(maxLineBytes, 'x'));
    EXPECT_TRUE(drain(buffer).empty());
    EXPECT_EQ(buffer.size(), maxLineBytes);

    buffer.append("x");
    // One more byte without a newline raises lineTooLong, and the bytes are left in the buffer
    // rather than discarded.
    EXPECT_EQ(codecFailure(buffer), CodecError::Kind::lineTooLong);
    EXPECT_EQ(buffer.size(), maxLineBytes + 1);
}

TEST(BridgeCodecDrain, ConsumedLinesBeforeAnOverlongRestAreDropped) {
    LineBuffer buffer;
    buffer.append(kAckLine + std::string(maxLineBytes + 1, '{'));
    // The ack line ahead of the overlong rest is consumed and lost with the throw, leaving only
    // the rest.
    EXPECT_EQ(codecFailure(buffer), CodecError::Kind::lineTooLong);
    EXPECT_EQ(buffer.size(), maxLineBytes + 1);
}

TEST(BridgeCodecDrain, InvalidLineDiscardsEarlierValuesButKeepsLaterBytes) {
    LineBuffer buffer;
    // The second line names two cases, so decoding it fails. The hello before it is gone, while
    // the ack line and the unfinished fragment after it remain pending.
    buffer.append(kHelloLine + "{\"hello\":{},\"ack\":{}}\n" + kAckLine + "{\"ack\"");
    EXPECT_THROW(drain(buffer), DecodeError);
    EXPECT_EQ(textOf(buffer.pending()), kAckLine + "{\"ack\"");
}

TEST(BridgeCodecDrain, TheFailureIsTheDecodersOwn) {
    struct Row {
        std::string name;
        std::string line;
        DecodeError::Kind kind;
        // When description is nullopt only the kind is checked, because those messages come from
        // the JSON decoder rather than the shared variant-key message.
        std::optional<std::string> description;
    };
    const Row rows[] = {
        {"two cases", R"({"hello":{"protocolVersion":1},"ack":{}})", DecodeError::Kind::typeMismatch,
         std::string(kInvalidVariantKeyCount)},
        {"no case", R"({"bye":{}})", DecodeError::Kind::typeMismatch, std::string(kInvalidVariantKeyCount)},
        {"not JSON", "hello", DecodeError::Kind::dataCorrupted, std::nullopt},
        {"missing payload", R"({"hookPayload":{"_0":{"source":"s","wantsDirective":true,"receivedAt":1}}})",
         DecodeError::Kind::keyNotFound, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineBuffer buffer;
        buffer.append(row.line + "\n");
        try {
            drain(buffer);
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, row.kind);
            if (row.description) {
                EXPECT_EQ(error.description, *row.description);
            }
        }
        // Every failing single line is consumed up to its newline, so nothing remains.
        EXPECT_TRUE(buffer.empty());
    }
}

TEST(BridgeCodecDrain, HostileLinesFailWithoutCrashing) {
    // Rows cover very deep nesting, a number overflowing a double, an integer too large for the
    // version, malformed UTF-8 byte sequences, an embedded NUL followed by trailing bytes, and two
    // values on one line.
    const std::string rows[] = {
        std::string(200000, '[') + std::string(200000, ']'),
        "{\"hello\":{\"protocolVersion\":1e999999}}",
        "{\"hello\":{\"protocolVersion\":123456789012345678901234567890}}",
        "{\"ack\":{},\"x\":\"\xC3\x28\"}",
        "{\"ack\":{},\"x\":\"\xED\xA0\x80\"}",
        std::string("{\"ack\":{}}\0garbage", 18),
        "{\"ack\":{}} {\"ack\":{}}",
    };
    for (const auto& line : rows) {
        SCOPED_TRACE(line.substr(0, 60));
        LineBuffer buffer;
        buffer.append(line + "\n");
        EXPECT_THROW(drain(buffer), DecodeError);
        EXPECT_TRUE(buffer.empty());
    }
}

TEST(BridgeCodecDrain, LongLineArrivingInChunks) {
    const std::string line = ackLineOfLength(maxLineBytes) + "\n";
    LineBuffer buffer;
    std::vector<BridgeEnvelope> received;
    // Only the final 8192-byte chunk contains the newline, so each earlier drain must return
    // nothing while the pending line grows to maxLineBytes without raising lineTooLong.
    for (std::size_t at = 0; at < line.size(); at += 8192) {
        buffer.append(std::string_view(line).substr(at, 8192));
        auto values = drain(buffer);
        received.insert(received.end(), values.begin(), values.end());
        if (at + 8192 < line.size()) {
            EXPECT_TRUE(values.empty());
        }
    }
    EXPECT_EQ(received, std::vector<BridgeEnvelope>{BridgeEnvelope::Ack{}});
    EXPECT_TRUE(buffer.empty());
}

TEST(BridgeCodecDrain, ManyLinesSplitAcrossChunksComeOutInOrder) {
    std::string stream;
    for (int i = 0; i < 300; ++i) {
        stream += textOf(BridgeCodec::encodeLine(BridgeEnvelope(BridgeEnvelope::Hello{i})));
    }
    LineBuffer buffer;
    std::vector<BridgeEnvelope> received;
    // Seven-byte chunks split lines at arbitrary points. Each distinct version lets the checks
    // below confirm that all 300 values arrive once and in order.
    for (std::size_t at = 0; at < stream.size(); at += 7) {
        buffer.append(std::string_view(stream).substr(at, 7));
        auto values = drain(buffer);
        received.insert(received.end(), values.begin(), values.end());
    }
    ASSERT_EQ(received.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(received[static_cast<std::size_t>(i)], BridgeEnvelope(BridgeEnvelope::Hello{i}));
    }
}

TEST(BridgeCodecDrain, PlainByteBufferIsDrainedInPlace) {
    // The extra newline after the hello forms an empty line, which is skipped. drainLines erases
    // the consumed lines from the vector itself and leaves the unfinished fragment.
    Bytes bytes = bytesOf(kHelloLine + "\n" + kAckLine + "{\"ack");
    EXPECT_EQ(BridgeCodec::drainLines<BridgeEnvelope>(bytes),
              (std::vector<BridgeEnvelope>{BridgeEnvelope::Hello{}, BridgeEnvelope::Ack{}}));
    EXPECT_EQ(bytes, bytesOf("{\"ack"));

    Bytes failing = bytesOf("nope\n" + kAckLine);
    EXPECT_THROW(BridgeCodec::drainLines<BridgeEnvelope>(failing), DecodeError);
    // The bad first line is consumed before the throw, and the ack line after it stays in the
    // vector.
    EXPECT_EQ(failing, bytesOf(kAckLine));
}

TEST(BridgeCodec, DecodesAnyTypeWithAJsonForm) {
    // decode and drainLines are templates over any type with a JSON form, here a bare directive
    // with no envelope around it.
    EXPECT_EQ(BridgeCodec::decode<HookDirective>(bytesOf(R"({"action":"allow"})")),
              (HookDirective{HookDirective::Action::allow, {}}));
    LineBuffer buffer;
    buffer.append(R"({"action":"deny","reason":"No"})"
                  "\n");
    EXPECT_EQ(BridgeCodec::drainLines<HookDirective>(buffer),
              (std::vector<HookDirective>{{HookDirective::Action::deny, "No"}}));
}

TEST(BridgeCodec, CodecErrorsCompareByKind) {
    // Equality compares only the kind, and what() always yields a non-empty message.
    EXPECT_EQ(CodecError(CodecError::Kind::lineTooLong), CodecError(CodecError::Kind::lineTooLong));
    EXPECT_FALSE(CodecError(CodecError::Kind::lineTooLong) == CodecError(CodecError::Kind::notFound));
    EXPECT_FALSE(std::string(CodecError(CodecError::Kind::lineTooLong).what()).empty());
}

}  // namespace
}  // namespace corvane
