// Reads a spoken sentence as a plain command before the on-device model is asked anything: the
// transcript is folded into words, a sentence that opens like a question is left alone, and
// every offered action tries each of its triggers in turn. The result is the ordered list of
// candidates; there is no scoring beyond that order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Voice/VoiceActionType.h"
#include "Voice/VoiceTrigger.h"

namespace corvane::VoiceGrammar {

using WordSet = std::unordered_set<std::string_view>;

// Folded English and Spanish question words: one of them first after the fillers makes the
// sentence a question (33).
const WordSet& foldedQuestionWords();
// Words skipped at the start of a sentence before the question test (21).
const WordSet& fillers();
// Words allowed between a verb and its preposition, for `afterVerbPreposition` only (2).
const WordSet& verbAdverbs();
// Words dropped from the front of a captured argument (23).
const WordSet& leadingNoise();
// Words dropped from the end of a captured argument (16).
const WordSet& trailingNoise();

// The argument key under which a candidate carries its folded verb.
inline constexpr std::string_view matchedVerbKey = "_verb";

// One reading of the sentence: the offering action's tool name and its arguments (the trigger's
// argument with the captured text, and "_verb" with the verb as it stood in the folded text).
struct Candidate {
    std::string name;
    VoiceArguments arguments;

    bool operator==(const Candidate&) const = default;
};

// The candidates of a transcript, offered action first and trigger order second; empty for a
// sentence with no words, only fillers, or whose first word after the fillers is a question word.
std::vector<Candidate> candidates(std::string_view transcript, const std::vector<VoiceActionType>& offering);

// The first candidate, or nothing.
std::optional<Candidate> match(std::string_view transcript, const std::vector<VoiceActionType>& offering);

// What one trigger captures from the folded words; only the first occurrence of any of its verbs
// is tried.
std::optional<std::string> capture(const VoiceTrigger& trigger, const std::vector<std::string>& words);

// The words joined with single spaces once leading and trailing noise words are dropped;
// nothing when no word is left.
std::optional<std::string> trimmed(const std::vector<std::string>& words);

}  // namespace corvane::VoiceGrammar
