/*
 * Checks each agent kind's raw string, display name, monogram and JSON form against one table. It
 * also checks that parsing raw text accepts only exact matches, and that the unknown kind's
 * monogram is wider in bytes than in characters.
 */
#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Foundation/Text.h"
#include "Model/AgentKind.h"

namespace corvane {
namespace {

// The table rows must follow allAgentKinds() order, so a new kind needs a row at the same
// position. The size assertion stops the loop before it indexes past either end.
TEST(AgentKind, RawValuesNamesAndMonogramsInDeclarationOrder) {
    struct Row {
        AgentKind kind;
        std::string_view raw, name, monogram;
    };
    const Row rows[] = {
        {AgentKind::claudeCode, "claude-code", "Claude Code", "CC"},
        {AgentKind::codex, "codex", "Codex", "Cx"},
        {AgentKind::cursor, "cursor", "Cursor", "Cu"},
        {AgentKind::unknown, "unknown", "Agent", "··"},
    };
    ASSERT_EQ(allAgentKinds().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(allAgentKinds()[i], rows[i].kind);
        EXPECT_EQ(toString(rows[i].kind), rows[i].raw);
        EXPECT_EQ(fromString<AgentKind>(rows[i].raw), rows[i].kind);
        EXPECT_EQ(displayName(rows[i].kind), rows[i].name);
        EXPECT_EQ(monogram(rows[i].kind), rows[i].monogram);
        // Encoding writes the raw value as a bare JSON string, so the raw text and the wire form
        // stay tied together.
        EXPECT_EQ(Json::encode(rows[i].kind, {}), "\"" + std::string(rows[i].raw) + "\"");
    }
}

TEST(AgentKind, RawValueMustMatchExactly) {
    // Wrong case, another separator, a trailing space, empty text and the display name are all
    // rejected, so fromString does no trimming or case folding.
    for (std::string_view text : {"Codex", "claude_code", "Claude-Code", "claude-code ", "", "Claude Code"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromString<AgentKind>(text).has_value());
    }
    // Through the JSON decoder the same text fails as dataCorrupted rather than typeMismatch,
    // because the value is a string, just not a known one.
    auto error = testsupport::decodeFailure<AgentKind>("\"Codex\"");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, DecodeError::Kind::dataCorrupted);
}

TEST(AgentKind, UnknownMonogramIsTwoCharactersButFourBytes) {
    const std::string_view mark = monogram(AgentKind::unknown);
    // Each middle dot U+00B7 takes two bytes in UTF-8, so code that sizes the mark by byte count
    // gets 4, not 2.
    EXPECT_EQ(mark.size(), 4u);
    EXPECT_EQ(Text::graphemeCount(mark), 2u);
    EXPECT_EQ(mark, "\u00B7\u00B7");
}

}  // namespace
}  // namespace corvane
