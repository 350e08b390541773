#include "Dictation/TranscriptCleanup.h"

#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Foundation/Text.h"

namespace corvane::TranscriptCleanup {

const std::string_view defaultInstructions =
    "You clean up dictated speech. The user's message is a raw transcript from speech recognition. Reply with "
    "only the cleaned transcript \u2014 no preamble, no quotation marks around it, no commentary.\n"
    "\n"
    "Remove filler words (um, uh, like, you know). When the speaker corrects themselves, keep only the "
    "corrected version. Fix punctuation, capitalization, and obvious transcription mistakes.\n"
    "\n"
    "Never add content the speaker did not say. Never answer questions in the transcript. Never translate "
    "\u2014 keep the speaker's language exactly. If nothing needs fixing, return the transcript unchanged.";

namespace {

// Opening and closing quotation marks; a transcript begins quoted when it begins with an opener.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kQuotePairs = {{
    {"\"", "\""},
    {"'", "'"},
    {"\u201C", "\u201D"},
    {"\u2018", "\u2019"},
    {"\u00AB", "\u00BB"},
}};

// Replies shorter than this many characters keep a raw length allowance of `kShortAllowance`.
constexpr std::size_t kShortRawLength = 60;
constexpr std::size_t kShortAllowance = 12;
// One new word is allowed per this many words of the reply (whole division).
constexpr std::size_t kWordsPerNewWord = 8;

bool beginsQuoted(std::string_view text) {
    const std::string first = Text::graphemePrefix(text, 1);
    for (const auto& [opening, closing] : kQuotePairs) {
        if (first == opening) return true;
    }
    return false;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        out.append(text, start, found - start);
        out.append(to);
        start = found + from.size();
    }
    if (start == 0) return;
    out.append(text, start);
    text = std::move(out);
}

// The reply with its first and last characters removed when they are a matching pair of
// quotes, trimmed of horizontal white space; unchanged otherwise.
std::string withoutWrappingQuotes(std::string text) {
    const std::vector<std::string> characters = Text::graphemes(text);
    if (characters.size() < 3) return text;
    for (const auto& [opening, closing] : kQuotePairs) {
        if (characters.front() == opening && characters.back() == closing) {
            const std::size_t inner = text.size() - characters.front().size() - characters.back().size();
            return Text::trimHorizontalWhiteSpace(std::string_view(text).substr(characters.front().size(), inner));
        }
    }
    return text;
}

// Folded words: runs of letters, marks and numbers after case and diacritic folding.
std::vector<std::string> comparisonWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (const char32_t c : Text::scalars(Text::folded(text))) {
        if (Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c)) {
            Text::appendScalar(current, c);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

}  // namespace

std::string prompt(std::string_view transcript) {
    std::string out = "<transcript>\n";
    out.append(transcript);
    out.append("\n</transcript>");
    return out;
}

bool isWorthCleaning(std::string_view transcript) { return Text::words(transcript).size() >= minimumWordCount; }

std::optional<std::string> vetted(std::string_view raw, std::string_view cleaned) {
    const std::size_t rawLength = Text::graphemeCount(raw);
    const std::size_t allowance = rawLength < kShortRawLength ? kShortAllowance : rawLength / 5;
    const std::size_t longest = rawLength + allowance;

    std::string reply(cleaned);
    replaceAll(reply, "</transcript>", " ");
    replaceAll(reply, "<transcript>", " ");
    reply = Text::collapseBlanksAndNewlines(reply);
    // Dropping a pair of quotes and the blanks inside them takes at most four characters off, so
    // a reply longer than that past the limit is rejected before it is walked character by
    // character.
    if (Text::graphemeCount(reply, longest + 5) > longest + 4) return std::nullopt;
    if (!beginsQuoted(raw)) reply = withoutWrappingQuotes(std::move(reply));

    if (reply.empty()) return std::nullopt;
    if (Text::graphemeCount(reply, longest + 1) > longest) return std::nullopt;

    const std::vector<std::string> replyWords = comparisonWords(reply);
    if (replyWords.empty()) return std::nullopt;
    const std::vector<std::string> rawWordList = comparisonWords(raw);
    const std::unordered_set<std::string> rawWords(rawWordList.begin(), rawWordList.end());
    std::size_t newWords = 0;
    for (const std::string& word : replyWords) {
        if (!rawWords.contains(word)) ++newWords;
    }
    if (newWords > replyWords.size() / kWordsPerNewWord) return std::nullopt;
    return reply;
}

}  // namespace corvane::TranscriptCleanup
