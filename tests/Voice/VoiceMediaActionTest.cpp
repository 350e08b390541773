/*
 * Checks how spoken media commands are recognised, proposed and planned. VoiceMediaAction::command
 * maps free text to a command. propose wraps a command argument in an ActionProposal with a Media
 * effect. VoiceGrammar::candidates shows which sentences reach the action at all.
 * MediaCommandPlan::decide picks what to do from an optional playing flag and a paused flag.
 */
#include <gtest/gtest.h>

#include "Voice/MediaCommandPlan.h"
#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceMediaAction.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

using Command = VoiceMediaCommand;

// The first word that names a command decides, so "skip back" gives next and "song back pause"
// gives previous. Case and trailing punctuation do not matter, and Spanish words are recognised.
// Text with no command word, including the empty string, gives nullopt.
TEST(VoiceMediaActionTest, CommandWords) {
    const struct {
        const char* text;
        std::optional<Command> command;
    } cases[] = {
        {"pause the music", Command::pause},
        {"stop", Command::pause},
        {"next song", Command::next},
        {"play it again", Command::play},
        {"music", std::nullopt},
        {"", std::nullopt},
        {"go back", Command::previous},
        {"Detén la música", Command::pause},
        {"Reanuda", Command::play},
        {"siguiente canción", Command::next},
        {"skip back", Command::next},
        {"song back pause", Command::previous},
        {"PAUSE!", Command::pause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoiceMediaAction::command(c.text), c.command);
    }
}

TEST(VoiceMediaActionTest, Proposals) {
    const struct {
        const char* spoken;
        const char* subject;
        const char* summary;
        Command command;
    } cases[] = {
        {"play", "play", "Resume playback", Command::play},
        {"pause", "pause", "Pause playback", Command::pause},
        {"next", "next", "Skip to the next track", Command::next},
        {"previous", "previous", "Go back a track", Command::previous},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        // The spoken word becomes the subject unchanged and the summary is fixed per command. The
        // fourth field, which holds a URL in other actions, stays empty.
        EXPECT_EQ(VoiceMediaAction::propose({{"command", c.spoken}}, VoiceContext{}),
                  (ActionProposal{"Voice.Media", c.subject, c.summary, std::nullopt,
                                  VoiceEffect{VoiceEffect::Media{c.command}}}));
    }
    // An unknown word or a missing command argument gives no proposal rather than a guess.
    EXPECT_EQ(VoiceMediaAction::propose({{"command", "louder"}}, VoiceContext{}), std::nullopt);
    EXPECT_EQ(VoiceMediaAction::propose({}, VoiceContext{}), std::nullopt);
}

TEST(VoiceMediaActionTest, Triggers) {
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceMediaAction>()};
    using Candidate = VoiceGrammar::Candidate;
    EXPECT_EQ(VoiceGrammar::candidates("pause the music", offering),
              (std::vector<Candidate>{{"Voice.Media", {{"command", "pause"}, {"_verb", "pause"}}}}));
    // The command argument holds the verb as heard ("skip"), not the resolved command, and mapping
    // it to next is left to command(). A lone verb with nothing after it yields no candidate at
    // all.
    EXPECT_EQ(VoiceGrammar::candidates("skip this song", offering),
              (std::vector<Candidate>{{"Voice.Media", {{"command", "skip"}, {"_verb", "skip"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("pause", offering), std::vector<Candidate>{});
}

TEST(MediaCommandPlanTest, Decisions) {
    using Action = MediaCommandPlan::Action;
    // With no playing state (nullopt) the answer is noPlayer, whatever the command or the paused
    // flag.
    for (Command command : {Command::play, Command::pause, Command::next, Command::previous}) {
        for (bool paused : {false, true}) {
            EXPECT_EQ(MediaCommandPlan::decide(command, std::nullopt, paused), Action::noPlayer);
        }
    }
    const struct {
        Command command;
        bool playing;
        Action action;
    } cases[] = {
        {Command::play, true, Action::alreadyThere}, {Command::play, false, Action::toggle},
        {Command::pause, true, Action::toggle},      {Command::pause, false, Action::alreadyThere},
        {Command::next, true, Action::toggle},       {Command::next, false, Action::toggle},
        {Command::previous, true, Action::toggle},   {Command::previous, false, Action::toggle},
    };
    // Play and pause give alreadyThere when the player is already in the asked state and toggle
    // otherwise. Next and previous always toggle. Each case runs with paused both false and true
    // and expects the same action, so in these cases only the playing flag matters.
    for (const auto& c : cases) {
        for (bool paused : {false, true}) {
            SCOPED_TRACE(std::string(toString(c.command)) + (c.playing ? " playing" : " paused"));
            EXPECT_EQ(MediaCommandPlan::decide(c.command, c.playing, paused), c.action);
        }
    }
}

}  // namespace
}  // namespace corvane
