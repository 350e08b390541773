/*
 * Turns a program's option description into Options and reads a command's words against them the
 * way getopt-style parsers do. optionsOf parses the description. read builds a Reader over the
 * words, the options and a Syntax, and readAll walks the words left to right. It hands long
 * options to readLong and letter clusters to readLetters, and either may take the following words
 * as values through nextWord. The first word that cannot be read marks the Reading not understood
 * and ends the walk. joinedValues stands apart: it lists, without any program's options, the
 * values a word of letters may hold joined to one of them.
 */
#include "Shell/OptionReader.h"

#include <algorithm>

#include "Foundation/Glob.h"
#include "Foundation/TextUtf8.h"

namespace corvane::OptionReader {

namespace {

using ShellWords::Word;

constexpr std::size_t npos = std::string_view::npos;

// optionsOf calls this only with one of the six marks it checks first; any other character gives
// plain.
Role roleOf(char mark) {
    switch (mark) {
        case '>': return Role::writes;
        case '@': return Role::intoFolder;
        case '^': return Role::notIntoFolder;
        case '%': return Role::script;
        case '~': return Role::preserve;
        case '!': return Role::refused;
        default: return Role::plain;
    }
}

// A word made of the end of another, from `from` on: an option's joined value.
Word tailOf(const Word& word, std::size_t from) {
    // The value keeps the whole word's other flags and takes only the tail as its text:
    // "--output=*.txt" from 9 gives "*.txt".
    Word value = word;
    value.text = word.text.substr(from);
    // Whether the value is a pattern is judged anew from the tail alone, and the whole word's
    // brace expansions are dropped, since they belong to the word and not to its tail.
    value.pattern = Glob::holdsWildcard(value.text);
    value.braceWords.clear();
    value.manyBraceWords = false;
    return value;
}

// Whether the word may be read as an option: it begins with "-" (and is more than "-"), or its
// beginning cannot be told (a home folder the line may have changed included).
bool mayBeOption(const Word& word) {
    // A word that begins with an untold part or the home-folder mark might turn into "-…", so it
    // is never taken as a plain operand.
    if (!word.text.empty() &&
        (word.text.front() == ShellWords::kUntold || word.text.front() == ShellWords::kHomeFolder))
        return true;
    // A lone "-" is an operand.
    return word.text.size() > 1 && word.text.front() == '-';
}

// Reads the words once. i_ is the next word to read and is advanced both by readAll and by the
// helpers that take values. reading_ gathers the result and is moved out by readAll, so each
// Reader serves a single read.
class Reader {
public:
    Reader(std::span<const Word> words, std::span<const Option> options, const Syntax& syntax)
        : words_(words), options_(options), syntax_(syntax) {}

    Reading readAll() {
        bool optionsEnded = false;
        while (i_ < words_.size() && reading_.understood) {
            const Word& word = words_[i_++];
            // "--" ends the options only when its text is known and long names take two dashes; in
            // find's single-dash syntax it is read like any other option word.
            if (!optionsEnded && word.known && word.text == "--" && !syntax_.singleDash) {
                optionsEnded = true;
            } else if (optionsEnded || !mayBeOption(word)) {
                reading_.operands.push_back(word);
                // Without permutation the first operand ends the options, so in "awk '{print}' -x"
                // the "-x" is an operand.
                if (!syntax_.permutes) optionsEnded = true;
            } else if (!word.known || word.fields) {
                // An option word whose text is not known, or which splits into several fields,
                // could be any option, so the reading stops here.
                reading_.understood = false;  // may be any option
            } else if (syntax_.singleDash || word.text.starts_with("--")) {
                // With singleDash every option word is a long name after one dash, so letter
                // clusters are never read.
                readLong(word, syntax_.singleDash ? 1 : 2);
            } else {
                readLetters(word);
            }
        }
        return std::move(reading_);
    }

private:
    const Option* byLetter(char letter) const {
        for (const Option& option : options_) {
            if (std::find(option.letters.begin(), option.letters.end(), letter) != option.letters.end()) return &option;
        }
        return nullptr;
    }

    // The option the long name names: exactly, or as the one option whose names it begins.
    const Option* byName(std::string_view name) const {
        if (name.empty()) return nullptr;
        // In find's syntax a one-letter name such as "-d" is looked up as a letter, because
        // optionsOf files one-character names as letters.
        if (syntax_.singleDash && name.size() == 1) return byLetter(name.front());
        for (const Option& option : options_) {
            if (std::find(option.names.begin(), option.names.end(), name) != option.names.end()) return &option;
        }
        // A prefix counts only when exactly one option has a name that begins with it, and several
        // names of one option count once: in grep's list "--col" finds "color,colour".
        if (!syntax_.abbreviations) return nullptr;
        const Option* found = nullptr;
        for (const Option& option : options_) {
            const bool begins = std::any_of(option.names.begin(), option.names.end(),
                                            [&](std::string_view candidate) { return candidate.starts_with(name); });
            if (!begins) continue;
            if (found) return nullptr;  // several begin so
            found = &option;
        }
        return found;
    }

    // The next word, as a value; nothing when the words end.
    std::optional<Word> nextWord() {
        if (i_ >= words_.size()) return std::nullopt;
        return words_[i_++];
    }

    // The option's values from the words after it (two for an option taking two); false, the
    // reading not understood, when the words end first.
    bool takeFollowing(const Option& option, std::vector<Word>& values) {
        // Takes two words for Value::two (jq's "--arg name value") and one otherwise; the callers
        // use it only for required or two-word values.
        for (int n = option.value == Value::two ? 2 : 1; n > 0; --n) {
            std::optional<Word> value = nextWord();
            if (!value) {
                reading_.understood = false;
                return false;
            }
            values.push_back(std::move(*value));
        }
        return true;
    }

    void give(const Option& option, std::vector<Word> values) {
        reading_.options.push_back(Given{&option, std::move(values)});
    }

    void readLong(const Word& word, std::size_t dashes) {
        const std::string_view text = word.text;
        // "=" is looked for only in the double-dash syntax. "--output=file" splits at 8 into the
        // name "output" and the value "file"; a single-dash word is its name whole.
        const std::size_t equals = syntax_.singleDash ? npos : text.find('=');
        const std::string_view name = text.substr(dashes, equals == npos ? npos : equals - dashes);
        const Option* option = byName(name);
        if (!option) {
            reading_.understood = false;
            return;
        }
        std::vector<Word> values;
        if (equals != npos) {
            // An optional value not joined by "=" gives the option no value, and a value joined to
            // an option that takes none or two makes the reading not understood.
            if (option->value == Value::none || option->value == Value::two) {
                reading_.understood = false;
                return;
            }
            values.push_back(tailOf(word, equals + 1));
        } else if ((option->value == Value::required || option->value == Value::two) &&
                   !takeFollowing(*option, values)) {
            return;
        }
        give(*option, std::move(values));
    }

    void readLetters(const Word& word) {
        const std::string_view text = word.text;
        // With numbers, a word of digits after its dash ("-5") is a count: it is skipped whole,
        // and no option is given for it.
        if (syntax_.numbers &&
            std::all_of(text.begin() + 1, text.end(), [](char c) { return Text::isAsciiDigit(c); })) {
            return;  // "-5": a count
        }
        for (std::size_t k = 1; k < text.size(); ++k) {
            const Option* option = byLetter(text[k]);
            // Every letter from the second on belongs to a cluster, so where clusters are not
            // allowed the reading ends at that letter.
            if (!option || (k > 1 && !syntax_.clusters)) {
                reading_.understood = false;
                return;
            }
            if (option->value == Value::none) {
                give(*option, {});
                continue;
            }
            const bool joined = k + 1 < text.size();
            // An optional value is taken only when joined: "-U3" gives "3" and "-U" gives none.
            // Either way the option ends the word.
            if (option->value == Value::optional) {
                give(*option, joined ? std::vector<Word>{tailOf(word, k + 1)} : std::vector<Word>{});
                return;
            }
            // "-ofile" gives o the value "file". A letter taking two words cannot take one joined
            // to it.
            if (joined && syntax_.joinedValues) {
                if (option->value == Value::two) {
                    reading_.understood = false;
                    return;
                }
                give(*option, {tailOf(word, k + 1)});
                return;
            }
            // tree's way: in "-LP 2 '*.c'" the letter L takes "2" and P takes "*.c".
            if (!syntax_.joinedValues && joined) {
                // Each letter that takes a value takes the next word, in order.
                std::optional<Word> value = nextWord();
                if (!value) {
                    reading_.understood = false;
                    return;
                }
                give(*option, {std::move(*value)});
                continue;
            }
            // The word's last letter takes its value, or both values, from the words that follow.
            std::vector<Word> values;
            if (takeFollowing(*option, values)) give(*option, std::move(values));
            return;
        }
    }

    // These are borrowed views; read() builds the Reader and uses it within one expression, so the
    // words, the options and the syntax outlive it.
    std::span<const Word> words_;
    std::span<const Option> options_;
    const Syntax& syntax_;
    std::size_t i_ = 0;
    Reading reading_;
};

}  // namespace

// Each blank-separated token gives one option. Its names are views into description, so the
// description must outlive the options.
std::vector<Option> optionsOf(std::string_view description) {
    std::vector<Option> options;
    std::size_t start = description.find_first_not_of(' ');
    while (start != npos) {
        std::size_t end = description.find(' ', start);
        if (end == npos) end = description.size();
        std::string_view token = description.substr(start, end - start);
        Option option;
        // ">o,output=" gives the role writes, a required value, the letter o and the name
        // "output".
        if (!token.empty() && std::string_view(">@^%~!").find(token.front()) != npos) {
            option.role = roleOf(token.front());
            token.remove_prefix(1);
        }
        if (!token.empty() && (token.back() == '=' || token.back() == '?' || token.back() == '+')) {
            option.value = token.back() == '=' ? Value::required : token.back() == '?' ? Value::optional : Value::two;
            token.remove_suffix(1);
        }
        // Splits the token at commas and skips empty parts. A part of one character becomes a
        // letter, so "0", "." and "#" are letters too.
        std::size_t from = 0;
        while (from <= token.size()) {
            std::size_t comma = token.find(',', from);
            if (comma == npos) comma = token.size();
            const std::string_view name = token.substr(from, comma - from);
            if (name.size() == 1) {
                option.letters.push_back(name.front());
            } else if (!name.empty()) {
                option.names.push_back(name);
            }
            from = comma + 1;
        }
        options.push_back(std::move(option));
        start = description.find_first_not_of(' ', end);
    }
    return options;
}

Reading read(std::span<const Word> words, std::span<const Option> options, const Syntax& syntax) {
    return Reader(words, options, syntax).readAll();
}

std::vector<JoinedValue> joinedValues(std::string_view word) {
    constexpr std::size_t kLongestName = 255;
    // A word shorter than three bytes, without a leading "-", or beginning with "--" holds no such
    // value.
    if (word.size() < 3 || word[0] != '-' || word[1] == '-') return {};
    // The letters run over the ASCII letters and digits after the dash.
    std::size_t lettersEnd = 1;
    while (lettersEnd < word.size() &&
           (Text::isAsciiLetter(word[lettersEnd]) || Text::isAsciiDigit(word[lettersEnd]))) {
        ++lettersEnd;
    }
    std::vector<JoinedValue> values;
    // Text after the run cannot be letters, so it is a value that is not among them: "-o$HOME/x"
    // gives "$HOME/x".
    if (lettersEnd < word.size()) values.push_back({word.substr(lettersEnd), false});
    const std::size_t firstStepEnd = std::min(word.find('/'), word.size());
    // Each start from the second letter on gives a candidate that runs to the word's end. A start
    // whose first step, up to the first "/", would be longer than 255 bytes is dropped: 300
    // letters and no "/" give from = 45. "-vt.claude" gives ".claude" and then "t.claude".
    const std::size_t from = firstStepEnd > kLongestName + 2 ? firstStepEnd - kLongestName : 2;
    for (std::size_t at = std::max<std::size_t>(from, 2); at < lettersEnd; ++at) {
        values.push_back({word.substr(at), true});
    }
    return values;
}

}  // namespace corvane::OptionReader
