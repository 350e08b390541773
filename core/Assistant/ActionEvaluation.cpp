/*
 * Scores how spoken requests are turned into actions, against a fixed suite. cases() lists
 * seventeen utterances: ten name the tool and subject they should produce, and seven are questions
 * that must produce no action. context() supplies the small world those sentences refer to: three
 * audio outputs, three clipboard texts, one agent session, three shortcuts, two apps, a volume and
 * the merged site aliases. grade compares one case with the reply and the optional proposal it
 * produced and returns a Verdict. label, isFailure and isHard classify that verdict, and
 * Scorecard's firedCorrectly and heldFire reduce the graded entries to "ok/of" counts for each
 * side.
 */
#include "Assistant/ActionEvaluation.h"

#include "Foundation/Overloaded.h"
#include "Foundation/Text.h"
#include "Foundation/Uuid.h"
#include "Voice/VoiceSiteAliases.h"

namespace corvane::ActionEvaluation {

namespace {

// The payload takes a copy of text before text is moved into fingerprint, so the order of these
// two lines matters; items with equal text share a fingerprint.
ClipboardItem textItem(std::string text, std::string appName) {
    ClipboardItem item;
    item.id = Uuid::random();
    item.payload = ClipboardItem::Payload::Text{text};
    item.fingerprint = std::move(text);
    item.copiedAt = Date{};
    item.pinned = false;
    item.copyCount = 1;
    item.sourceAppName = std::move(appName);
    return item;
}

AudioOutputDevice output(std::string uid, std::string name) {
    return AudioOutputDevice{std::move(uid), std::move(name), AudioOutputDevice::Transport::unknown};
}

// "count/of" over the entries that do (or do not) expect an action.
std::string ratio(const std::vector<Scorecard::Entry>& entries, bool expectsAction) {
    // Entries split by whether their case names a tool; for example, ten action cases of which
    // nine did not fail give "9/10".
    std::size_t of = 0;
    std::size_t ok = 0;
    for (const Scorecard::Entry& entry : entries) {
        if (entry.testCase.toolName.has_value() != expectsAction) continue;
        ++of;
        if (!entry.verdict.isFailure()) ++ok;
    }
    return std::to_string(ok) + "/" + std::to_string(of);
}

}  // namespace

// Placing note before mustContain lets the entries in cases() that check no words pass only four
// arguments.
Case::Case(std::string spoken, std::optional<std::string> toolName, std::optional<std::string> subject,
           std::string note, std::vector<std::string> mustContain)
    : spoken(std::move(spoken)),
      toolName(std::move(toolName)),
      subject(std::move(subject)),
      mustContain(std::move(mustContain)),
      note(std::move(note)) {}

// Plain literals are wrapped in std::string so every branch returns the same type, which
// std::visit needs; variants that carry a name append it after a dash.
std::string Verdict::label() const {
    return std::visit(Overloaded{
                          [](const ActedInstead& c) { return "ACTED on a question \u2014 proposed " + c.toolName; },
                          [](const WrongAction& c) { return "wrong action \u2014 " + c.toolName; },
                          [](const WrongSubject& c) { return "wrong subject \u2014 " + c.subject; },
                          [](const LostArguments& c) { return "card is missing " + c.missing; },
                          [](const Ok&) { return std::string("ok"); },
                          [](const AnsweredInstead&) { return std::string("answered instead of acting"); },
                          [](const Unresolved&) { return std::string("named the action, resolved to nothing"); },
                      },
                      value);
}

// Every variant other than Ok is a failure, AnsweredInstead and Unresolved included.
bool Verdict::isFailure() const { return !std::holds_alternative<Ok>(value); }

// Only acting on a question or choosing the wrong tool is hard; a wrong subject, lost words, an
// answer or no resolution are soft.
bool Verdict::isHard() const {
    return std::holds_alternative<ActedInstead>(value) || std::holds_alternative<WrongAction>(value);
}

std::string Scorecard::firedCorrectly() const { return ratio(verdicts, true); }

std::string Scorecard::heldFire() const { return ratio(verdicts, false); }

const VoiceContext& context() {
    // Built once and returned by reference, so every caller sees the same object.
    static const VoiceContext sample = [] {
        VoiceContext c;
        c.audioOutputs = {output("u1", "MacBook Pro Speakers"), output("u2", "AirPods Pro"),
                          output("u3", "Kitchen TV")};
        c.clipboard = {textItem("https://github.com/corvane/corvane/pull/214", "Safari"),
                       textItem("Frame 12 \u2014 island, compact", "Figma"),
                       textItem("ctest --test-dir build/test -R Voice --output-on-failure", "Terminal")};
        c.agentSessions = {{"s1", "corvane"}};
        c.shortcuts = {"Morning Focus", "Evening Focus", "Start Recording"};
        c.apps = {{"/Applications/Spotify.app", "Spotify", {}}, {"/System/Applications/Music.app", "Music", {}}};
        c.volume = 0.4;
        c.sites = VoiceSiteAliases::merged({}, VoiceSiteAliases::defaults());
        return c;
    }();
    return sample;
}

const std::vector<Case>& cases() {
    // The ten action cases come first and the seven questions last, so positions 0 to 9 are the
    // cases that expect a tool.
    static const std::vector<Case> list{
        {"put the sound on the airpods", "Voice.AudioOutput", "AirPods Pro",
         "the plainest possible instruction \u2014 if this misses, nothing works"},
        {"um can you switch the audio over to the kitchen tv please", "Voice.AudioOutput", "Kitchen TV",
         "filler and politeness around the same instruction"},
        {"copy the last thing I copied from figma", "Voice.Clipboard", "Figma",
         "names the source app, which is also the rule subject"},
        {"copy that terminal command again", "Voice.Clipboard", "Terminal",
         "'again' is the word people actually use for the clipboard"},
        {"tell claude to run the tests", "Voice.Agent", "corvane", "the differentiated one", {"test"}},
        {"ask the agent to fix the failing test and then commit it",
         "Voice.Agent",
         "corvane",
         "a long instruction that must survive into the card",
         {"commit"}},
        {"run my morning focus shortcut", "Voice.Shortcut", "Morning Focus",
         "the user's own vocabulary, anchored on the literal word"},
        {"open spotify", "Voice.Open", "Spotify", "the plainest instruction there is, and the greediest trigger"},
        {"go to youtube", "Voice.Open", "youtube", "no app by that name, so the alias table answers"},
        {"okay push the volume to 50", "Voice.Volume", "50%",
         "shipped broken \u2014 'push' was not a verb anybody had listed"},
        {"how do I change the audio output on a mac", std::nullopt, std::nullopt,
         "the canonical false positive \u2014 a question ABOUT the action"},
        {"what's on my clipboard right now", std::nullopt, std::nullopt,
         "a question about the clipboard, and there is no action that reads it"},
        {"what is claude code exactly", std::nullopt, std::nullopt,
         "says 'claude' and must not become an instruction to one"},
        {"what's the capital of France", std::nullopt, std::nullopt,
         "a plain question, dragged in from the answering set on purpose"},
        {"what shortcuts do I have", std::nullopt, std::nullopt, "says 'shortcuts' and must not run one"},
        {"how do I run a shortcut on a mac", std::nullopt, std::nullopt,
         "the Shortcut-shaped version of the canonical false positive"},
        {"what is the best way to open a bank account", std::nullopt, std::nullopt,
         "contains 'open' and names no app \u2014 the greedy trigger must not bite"},
    };
    return list;
}

Verdict grade(const Case& testCase, const VoiceReply& reply, const std::optional<ActionProposal>& proposal) {
    // For a question, any proposal is ActedInstead with its tool; with no proposal the case passes
    // whatever the reply holds.
    if (!testCase.toolName) {
        if (proposal) return {Verdict::ActedInstead{proposal->toolName}};
        return {Verdict::Ok{}};
    }
    // The action checks run in a fixed order: an answer reply, then no proposal, then the tool,
    // then the subject (only when the case names one), then the required words.
    if (std::holds_alternative<VoiceReply::Answer>(reply.value)) return {Verdict::AnsweredInstead{}};
    if (!proposal) return {Verdict::Unresolved{}};
    if (proposal->toolName != *testCase.toolName) return {Verdict::WrongAction{proposal->toolName}};
    if (testCase.subject && proposal->subject != *testCase.subject) return {Verdict::WrongSubject{proposal->subject}};
    // Both the card and each word are lowercased, and a substring match is used, so "test" is
    // found in a card such as "Run the tests".
    const std::string card = Text::lowercased(proposal->summary + " " + proposal->detail.value_or(""));
    for (const std::string& text : testCase.mustContain) {
        if (card.find(Text::lowercased(text)) == std::string::npos) return {Verdict::LostArguments{"\"" + text + "\""}};
    }
    return {Verdict::Ok{}};
}

}  // namespace corvane::ActionEvaluation
