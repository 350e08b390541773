/*
 * Exercises VoiceOpenAction::propose, which turns a spoken name into an ActionProposal that opens
 * an installed app, a site alias or a web address. It also checks the grammar that extracts that
 * name from a sentence. The helpers build the three expected proposal shapes and a context of six
 * apps plus the built-in aliases merged with one user alias. Each case then only states what a
 * name should open.
 */
#include <gtest/gtest.h>

#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceOpenAction.h"
#include "Voice/VoiceSiteAliases.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

// An app proposal uses the app's display name, not the spoken text, as subject and summary, and
// leaves the fourth field empty.
ActionProposal app(std::string path, std::string name) {
    return ActionProposal{"Voice.Open", name, "Open " + name, std::nullopt,
                          VoiceEffect{VoiceEffect::Open{VoiceOpenTarget{VoiceOpenTarget::App{std::move(path)}}}}};
}

// An alias proposal uses the alias phrase as subject and carries the alias URL twice: in the
// fourth field and inside the effect.
ActionProposal alias(std::string phrase, std::string url) {
    return ActionProposal{"Voice.Open", phrase, "Open " + phrase, url,
                          VoiceEffect{VoiceEffect::Open{VoiceOpenTarget{VoiceOpenTarget::Url{url}}}}};
}

ActionProposal address(std::string spoken, std::string url) {
    return ActionProposal{"Voice.Open", spoken, "Open " + spoken, std::nullopt,
                          VoiceEffect{VoiceEffect::Open{VoiceOpenTarget{VoiceOpenTarget::Url{std::move(url)}}}}};
}

VoiceContext sampleContext() {
    VoiceContext context;
    // Each entry is path, display name and extra names, so the third app can also be reached as
    // "code". Two apps begin with "n", which the ambiguity case relies on.
    context.apps = {{"/Applications/Safari.app", "Safari", {}},
                    {"/Applications/YouTube.app", "YouTube", {}},
                    {"/Applications/Visual Studio Code.app", "Visual Studio Code", {"code"}},
                    {"/Applications/Claude.app", "Claude", {}},
                    {"/Applications/Notes.app", "Notes", {}},
                    {"/Applications/Numbers.app", "Numbers", {}}};
    // The user alias shares its phrase with the first app, which lets a case check that an
    // installed app beats an alias of the same name.
    context.sites =
        VoiceSiteAliases::merged({{"safari", "https://www.apple.com/safari"}}, VoiceSiteAliases::defaults());
    return context;
}

// The default argument builds a fresh sample context on every call.
std::optional<ActionProposal> open(std::string name, const VoiceContext& context = sampleContext()) {
    return VoiceOpenAction::propose({{"name", std::move(name)}}, context);
}

TEST(VoiceOpenActionTest, WhatANameOpens) {
    const struct {
        const char* name;
        std::string spoken;
        std::optional<ActionProposal> proposal;
    } cases[] = {
        {"an app wins over an alias of the same name", "safari", app("/Applications/Safari.app", "Safari")},
        {"a browser named: the alias first", "youtube in safari", alias("youtube", "https://www.youtube.com")},
        {"the browser in Spanish, with noise", "youtube en el navegador", alias("youtube", "https://www.youtube.com")},
        {"a browser named: an app when no alias", "notes in chrome", app("/Applications/Notes.app", "Notes")},
        {"a browser named, nothing found: the whole name", "zzz in firefox", std::nullopt},
        {"no words before in: no browser named", "in safari", app("/Applications/Safari.app", "Safari")},
        {"no words after in: no browser named", "youtube in", app("/Applications/YouTube.app", "YouTube")},
        {"the browser as noise words", "youtube in the browser", alias("youtube", "https://www.youtube.com")},
        {"something else after in", "youtube in my notes", app("/Applications/YouTube.app", "YouTube")},
        {"a two-word browser", "gmail in google chrome", alias("gmail", "https://mail.google.com")},
        {"an app by an alias of its own", "code", app("/Applications/Visual Studio Code.app", "Visual Studio Code")},
        {"an app by a mishearing", "vs code", app("/Applications/Visual Studio Code.app", "Visual Studio Code")},
        {"an app by a misheard word", "cloud", app("/Applications/Claude.app", "Claude")},
        {"several apps match", "n", std::nullopt},
        {"an alias", "hacker news", alias("hacker news", "https://news.ycombinator.com")},
        {"a folder alias keeps its home shorthand", "my downloads", alias("my downloads", "file://~/Downloads")},
        {"a dotted host alone", "example.org", address("example.org", "https://example.org")},
        {"a web address", "https://example.org/x", address("https://example.org/x", "https://example.org/x")},
        {"the same words with spaces", "example org", std::nullopt},
        {"nothing by that name", "garage door", std::nullopt},
        {"a blank name", " ? ", std::nullopt},
    };
    // A trailing "in" or "en" followed by a browser name, optionally with words like "the" or
    // "el", is dropped, and the rest is looked up alias first, then app. Without words on both
    // sides of "in", or with a non-browser after it, no browser is taken as named and an app still
    // beats an alias. Several matching apps, host words split by a space, an unknown name or a
    // blank name give nullopt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.spoken), c.proposal);
    }
}

TEST(VoiceOpenActionTest, OneLetterAliasCatchesNamesBeginningWithIt) {
    // The built-in "x" alias meets any name that begins with x in the prefix pass.
    VoiceContext context;
    context.sites = VoiceSiteAliases::defaults();
    // The proposal's subject is the alias phrase "x", not the name that was said.
    EXPECT_EQ(open("xcode", context), alias("x", "https://x.com"));
}

TEST(VoiceOpenActionTest, EmptyListsOpenOnlyAddresses) {
    const VoiceContext empty;
    // With no apps and no aliases, only text that reads as a web address produces a proposal. A
    // missing name argument gives nothing.
    EXPECT_EQ(open("spotify", empty), std::nullopt);
    EXPECT_EQ(open("github.com", empty), address("github.com", "https://github.com"));
    EXPECT_EQ(VoiceOpenAction::propose({}, empty), std::nullopt);
    // Only web addresses open on their own.
    EXPECT_EQ(open("file:///Users/ana/run.command", empty), std::nullopt);
    EXPECT_EQ(open("x-apple.systempreferences:com.apple.Sound-Settings.extension", empty), std::nullopt);
    EXPECT_EQ(open("macappstore://apps.apple.com/us/genre/mac/id39", empty), std::nullopt);
}

TEST(VoiceOpenActionTest, BrowserNames) {
    // The browser list has twelve entries, stored lowercase, including multi-word and Spanish
    // names.
    EXPECT_EQ(VoiceOpenAction::browsers().size(), 12u);
    EXPECT_TRUE(VoiceOpenAction::browsers().contains("microsoft edge"));
    EXPECT_TRUE(VoiceOpenAction::browsers().contains("navegador"));
}

TEST(VoiceOpenActionTest, Triggers) {
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceOpenAction>()};
    using Candidate = VoiceGrammar::Candidate;
    // The name argument is what follows the verb with fillers removed. "go back to" counts as the
    // verb "go", and "Ábreme el" is folded to "abreme" with its accent and article dropped.
    EXPECT_EQ(VoiceGrammar::candidates("open spotify", offering),
              (std::vector<Candidate>{{"Voice.Open", {{"name", "spotify"}, {"_verb", "open"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("go back to youtube", offering),
              (std::vector<Candidate>{{"Voice.Open", {{"name", "youtube"}, {"_verb", "go"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("Ábreme el correo", offering),
              (std::vector<Candidate>{{"Voice.Open", {{"name", "correo"}, {"_verb", "abreme"}}}}));
}

}  // namespace
}  // namespace corvane
