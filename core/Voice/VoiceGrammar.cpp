/*
 * Matches folded transcript words against each offered action's triggers. candidates folds and
 * splits the transcript, rejects sentences that open like a question, then asks capture for every
 * trigger. capture finds the trigger's first verb and cuts the argument out according to its
 * placement, and trimmed strips noise words from both ends of that cut. The word sets are built
 * once on first use and shared by every call.
 */
#include "Voice/VoiceGrammar.h"

#include <algorithm>
#include <cstddef>

#include "Voice/VoiceMatch.h"

namespace corvane::VoiceGrammar {

namespace {

using Words = std::vector<std::string>;

bool isOneOf(const std::string& word, const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The position of the first word from `start` on that is one of `list`.
std::optional<std::size_t> firstOf(const Words& words, const std::vector<std::string>& list, std::size_t start = 0) {
    for (std::size_t i = start; i < words.size(); ++i) {
        if (isOneOf(words[i], list)) return i;
    }
    return std::nullopt;
}

// Copies the words in [begin, end) and trims them; begin must not exceed end, and an empty range
// gives nothing.
std::optional<std::string> trimmedRange(const Words& words, std::size_t begin, std::size_t end) {
    return trimmed(
        Words(words.begin() + static_cast<std::ptrdiff_t>(begin), words.begin() + static_cast<std::ptrdiff_t>(end)));
}

}  // namespace

const WordSet& foldedQuestionWords() {
    // The entries are folded forms without accents, so "cual" matches a spoken "cuál" once the
    // transcript is folded.
    static const WordSet words{"how",   "what",    "whats", "why",    "when",   "where", "who",   "whos",    "whose",
                               "which", "is",      "are",   "was",    "were",   "does",  "did",   "should",  "must",
                               "como",  "que",     "cual",  "cuales", "cuando", "donde", "quien", "quienes", "puedo",
                               "debo",  "deberia", "es",    "son",    "esta",   "estan"};
    return words;
}

const WordSet& fillers() {
    static const WordSet words{"um",   "uh",    "er",   "erm",  "so",       "well", "okay",
                               "ok",   "hey",   "just", "like", "please",   "and",  "yeah",
                               "pues", "bueno", "vale", "oye",  "entonces", "mira", "eh"};
    return words;
}

const WordSet& verbAdverbs() {
    static const WordSet words{"back", "again"};
    return words;
}

const WordSet& leadingNoise() {
    static const WordSet words{"the", "my", "a",   "an", "this", "that", "of",   "to",  "me",  "el", "la", "los",
                               "las", "un", "una", "mi", "mis",  "este", "esta", "ese", "esa", "al", "de"};
    return words;
}

const WordSet& trailingNoise() {
    static const WordSet words{"please", "thanks", "thank", "you",     "now",   "instead", "again", "ok",
                               "okay",   "por",    "favor", "gracias", "ahora", "porfa",   "ya",    "vale"};
    return words;
}

std::optional<std::string> trimmed(const std::vector<std::string>& words) {
    std::size_t begin = 0;
    // Leading noise goes first and the trailing loop stops at begin: {"the","song","please"} keeps
    // only "song", while {"my","please"} meets with begin and end both at 1 and gives nothing.
    std::size_t end = words.size();
    while (begin < end && leadingNoise().contains(words[begin])) ++begin;
    while (end > begin && trailingNoise().contains(words[end - 1])) --end;
    if (begin == end) return std::nullopt;
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    return text;
}

std::optional<std::string> capture(const VoiceTrigger& trigger, const std::vector<std::string>& words) {
    using Placement = VoiceTrigger::Placement;
    const std::optional<std::size_t> verb = firstOf(words, trigger.verbs);
    // Every placement needs at least one word after the verb, theVerb included, because theVerb
    // still looks for an object after the verb.
    if (!verb || *verb + 1 >= words.size()) return std::nullopt;
    const std::size_t afterVerb = *verb + 1;

    // For example, "open the safari" with verb "open" captures trimmed("the safari"), which is
    // "safari".
    if (trigger.placement == Placement::afterVerb) return trimmedRange(words, afterVerb, words.size());
    if (trigger.placement == Placement::afterVerbPreposition) {
        std::size_t next = afterVerb;
        while (next < words.size() && verbAdverbs().contains(words[next])) ++next;
        // After any adverbs, the next word must be one of the prepositions and have a word after
        // it: "switch back to airpods" skips "back", finds "to" and captures "airpods", while
        // "switch airpods" gives nothing.
        if (next + 1 >= words.size() || !isOneOf(words[next], trigger.prepositions)) return std::nullopt;
        return trimmedRange(words, next + 1, words.size());
    }

    // The object is searched only after the verb, so an object word spoken before the verb does
    // not count.
    const std::optional<std::size_t> object = firstOf(words, trigger.objects, afterVerb);
    if (!object) return std::nullopt;
    switch (trigger.placement) {
        // For "copy the second item" with object "item", this trims "the second" to "second"; an
        // object right after the verb leaves an empty range and so nothing.
        case Placement::betweenVerbAndObject: return trimmedRange(words, afterVerb, *object);
        // Returns the verb word itself, untrimmed: "pause the music" captures "pause".
        case Placement::theVerb: return words[*verb];
        case Placement::afterObject:
            if (*object + 1 >= words.size()) return std::nullopt;
            return trimmedRange(words, *object + 1, words.size());
        case Placement::afterPreposition: {
            if (*object + 1 >= words.size()) return std::nullopt;
            // The preposition is searched only past the object; a preposition that is the last
            // word leaves an empty range, and trimmed gives nothing.
            const std::optional<std::size_t> preposition = firstOf(words, trigger.prepositions, *object + 1);
            if (!preposition) return std::nullopt;
            return trimmedRange(words, *preposition + 1, words.size());
        }
        // These two are handled before the object search; the cases only keep the switch
        // exhaustive.
        case Placement::afterVerb:
        case Placement::afterVerbPreposition: break;
    }
    return std::nullopt;
}

std::vector<Candidate> candidates(std::string_view transcript, const std::vector<VoiceActionType>& offering) {
    const Words words = VoiceMatch::words(VoiceMatch::fold(transcript));
    // Fillers are skipped only for the question test: "um what is playing" stops at "what" and
    // yields no candidates, while "so play music" goes on with "play".
    const auto firstReal =
        std::find_if(words.begin(), words.end(), [](const std::string& word) { return !fillers().contains(word); });
    if (firstReal == words.end() || foldedQuestionWords().contains(*firstReal)) return {};
    std::vector<Candidate> found;
    for (const VoiceActionType& action : offering) {
        for (const VoiceTrigger& trigger : *action.triggers) {
            std::optional<std::string> captured = capture(trigger, words);
            if (!captured) continue;
            // Each trigger that captures adds its own candidate, so one action can contribute
            // several.
            Candidate candidate{action.toolName(), {}};
            candidate.arguments[trigger.argument] = std::move(*captured);
            // capture succeeded only after finding a verb, so firstOf returns a position here, and
            // the recorded verb is the same first occurrence capture used.
            candidate.arguments[std::string(matchedVerbKey)] = words[*firstOf(words, trigger.verbs)];
            found.push_back(std::move(candidate));
        }
    }
    return found;
}

std::optional<Candidate> match(std::string_view transcript, const std::vector<VoiceActionType>& offering) {
    std::vector<Candidate> found = candidates(transcript, offering);
    if (found.empty()) return std::nullopt;
    // The earliest offered action's first capturing trigger wins; later candidates are dropped.
    return std::move(found.front());
}

}  // namespace corvane::VoiceGrammar
