/*
 * Checks VoiceReply::resolve, which turns a model's action name, argument pairs and answer text
 * into either an Answer or an Action drawn from the offered action types. It also checks
 * VoiceReply::dictionary, which cleans the argument pairs before they are used.
 */
#include <gtest/gtest.h>

#include "Voice/SpokenActionCatalog.h"
#include "Voice/VoiceReply.h"

namespace corvane {
namespace {

using Reply = VoiceReply;

TEST(VoiceReplyTest, RefusalsGiveTheTrimmedAnswer) {
    // A blank name, a refusal word in any case or spacing, or a refusal with the "Voice." prefix
    // all yield the trimmed answer and discard the arguments. The refusal list itself has 9
    // entries, so several inputs here are spellings of the same entry.
    for (const char* action :
         {"", "none", "None", "N/A", "Unknown", " no ", "null", "nil", "answer", "NOTHING", "Voice.None", "  \n"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Reply::resolve(action, {{"device", "tv"}}, "  Paris.\n", SpokenActionCatalog::offered(true)),
                  (Reply{Reply::Answer{"Paris."}}));
    }
    EXPECT_EQ(Reply::refusals().size(), 9u);
}

TEST(VoiceReplyTest, OfferedActionsByAnyWriting) {
    // An offered action is found case-insensitively, with or without the "Voice." prefix and
    // surrounding white space. The result uses the canonical name, with argument keys lowercased
    // and values trimmed.
    for (const char* action : {"volume", "VOICE.volume", " Voice.Volume ", "Volume\n"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Reply::resolve(action, {{"Level", " 40% "}}, "", SpokenActionCatalog::offered(false)),
                  (Reply{Reply::Action{"Voice.Volume", {{"level", "40%"}}}}));
    }
}

TEST(VoiceReplyTest, ActionsNotOfferedGiveTheAnswer) {
    // Any name that is not offered falls back to the trimmed answer, which may be empty. This
    // includes a name joined by a space instead of a dot and any name checked against an empty
    // offered list.
    EXPECT_EQ(Reply::resolve("shortcut", {{"name", "Focus"}}, "", SpokenActionCatalog::offered(false)),
              (Reply{Reply::Answer{""}}));
    EXPECT_EQ(Reply::resolve("Voice.Teleport", {}, " I can't. ", SpokenActionCatalog::offered(true)),
              (Reply{Reply::Answer{"I can't."}}));
    EXPECT_EQ(Reply::resolve("voice open", {}, "x", SpokenActionCatalog::offered(true)), (Reply{Reply::Answer{"x"}}));
    EXPECT_EQ(Reply::resolve("open", {}, "x", {}), (Reply{Reply::Answer{"x"}}));
    // Invalid UTF-8 is replaced with U+FFFD; the answer is trimmed around it.
    EXPECT_EQ(Reply::resolve("\xFF\xFE", {}, " a\xFF ", SpokenActionCatalog::offered(true)),
              (Reply{Reply::Answer{"a\uFFFD"}}));
}

TEST(VoiceReplyTest, ArgumentDictionary) {
    // Keys are trimmed and lowercased, so keys that differ only in case collapse to one entry. A
    // blank value never fills that entry, and blank keys are dropped.
    EXPECT_EQ(Reply::dictionary({{"Device", " Kitchen TV "}, {"device", "AirPods"}}),
              (VoiceArguments{{"device", "Kitchen TV"}}));
    EXPECT_EQ(Reply::dictionary({{"query", "  "}, {" ", "x"}, {"", ""}}), VoiceArguments{});
    EXPECT_EQ(Reply::dictionary({{"query", "\n"}, {"QUERY", "slack"}}), (VoiceArguments{{"query", "slack"}}));
    EXPECT_EQ(Reply::dictionary({{" Index\t", "2nd"}, {"Query", "git"}}),
              (VoiceArguments{{"index", "2nd"}, {"query", "git"}}));
    EXPECT_EQ(Reply::dictionary({}), VoiceArguments{});
    // Blank values are dropped, so an action may receive no arguments at all.
    EXPECT_EQ(Reply::resolve("clipboard", {{"query", " "}}, "", SpokenActionCatalog::offered(false)),
              (Reply{Reply::Action{"Voice.Clipboard", {}}}));
}

}  // namespace
}  // namespace corvane
