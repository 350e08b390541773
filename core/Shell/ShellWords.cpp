#include "Shell/ShellWords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "Foundation/TextUtf8.h"
#include "Shell/BraceExpansion.h"

namespace corvane::ShellWords {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// Substitutions nested deeper than this are skipped whole, not read for their words.
constexpr int kMostNesting = 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The bytes that end an unquoted word: blanks, line breaks and the operators' first bytes.
bool endsWord(char c) {
    return isBlank(c) || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')';
}
bool isNameStart(char c) { return Text::isAsciiLetter(c) || c == '_'; }
bool isNameByte(char c) { return isNameStart(c) || Text::isAsciiDigit(c); }
bool isSpecialParameter(char c) {
    return Text::isAsciiDigit(c) || c == '@' || c == '*' || c == '#' || c == '?' || c == '-' || c == '$' || c == '!';
}
bool isName(std::string_view text) {
    return !text.empty() && isNameStart(text.front()) && std::all_of(text.begin(), text.end(), isNameByte);
}
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return Text::isAsciiDigit(c); });
}
bool holdsFolderMarker(std::string_view text) {
    return text.find_first_of(std::string_view("\x01\x02\x03", 3)) != npos;
}

// Whether the text names the variable `name` as a whole (no name byte after it; one before is
// allowed, as in "-vHOME" or "r=HOME"), as a word of a command that may assign it does.
bool mentions(std::string_view text, std::string_view name) {
    for (std::size_t at = text.find(name); at != npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (end == text.size() || !isNameByte(text[end])) return true;
    }
    return false;
}

// The most values of HOME a line is followed with; past them, one that cannot be told stands for
// the rest.
constexpr std::size_t kMostHomes = 8;

// What a line has done so far to the variables the reader follows, shared by the readings of its
// substitutions (whose changes are kept too: more values are read, never fewer).
struct LineState {
    Homes homes;
    bool homeMoved = false;   // "~" is read through kHomeFolder and Command::homes
    bool foldersTold = true;  // "$PWD", "~+", "$OLDPWD" and "~-" are the shell's own folders

    explicit LineState(Homes given) : homes(std::move(given)) {
        homeMoved = homes.size() != 1 || (homes.front() && holdsFolderMarker(*homes.front()));
    }

    // HOME may now hold `value` too (nothing: a value that cannot be told).
    void addHome(std::optional<std::string> value) {
        homeMoved = true;
        if (value && value->find(kUntold) != npos) value.reset();
        std::vector<std::optional<std::string>> values{value};
        if (value && value->find(kHomeFolder) != npos) {
            // "HOME=$HOME/x": each value it had, extended.
            values.clear();
            for (const std::optional<std::string>& home : homes) {
                if (!home) {
                    values.emplace_back();
                    continue;
                }
                std::string text = *value;
                for (std::size_t at = text.find(kHomeFolder); at != npos;
                     at = text.find(kHomeFolder, at + home->size()))
                    text.replace(at, 1, *home);
                values.emplace_back(std::move(text));
            }
        }
        for (std::optional<std::string>& each : values) {
            if (std::find(homes.begin(), homes.end(), each) != homes.end()) continue;
            if (homes.size() + 1 >= kMostHomes) each.reset();
            if (std::find(homes.begin(), homes.end(), each) == homes.end()) homes.push_back(std::move(each));
        }
    }

    // The shell may have changed folder: a value of HOME read from the folder it was in is
    // no longer told.
    void folderChanged() {
        for (std::optional<std::string>& home : homes) {
            if (home && holdsFolderMarker(*home)) {
                home.reset();
                homeMoved = true;
            }
        }
    }
};

// The index of the back quote that closes the one at `open`; npos when the text ends first.
std::size_t closingBackQuote(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '`') {
            return i;
        }
    }
    return npos;
}

char closerOf(char opener) {
    switch (opener) {
        case '(': return ')';
        case '{': return '}';
        case '[': return ']';
        default: return '"';
    }
}

// The index of the byte that closes the group opened at `open` (a "(", "{" or "[" after "$", or
// a '"'), quotes and nested groups minded, however deep; npos when the text ends first.
std::size_t closingOf(std::string_view text, std::size_t open) {
    std::vector<char> awaited{closerOf(text[open])};  // the closers still to come, innermost last
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\') {
            ++i;
        } else if (c == awaited.back()) {
            awaited.pop_back();
            if (awaited.empty()) return i;
        } else if (c == '$' && (next == '(' || next == '{' || next == '[')) {
            awaited.push_back(closerOf(next));
            ++i;
        } else if (c == '`') {
            i = closingBackQuote(text, i);
            if (i == npos) return npos;
        } else if (awaited.back() == '"') {
            continue;
        } else if (c == '"') {
            awaited.push_back('"');
        } else if (c == '\'') {
            i = text.find('\'', i + 1);
            if (i == npos) return npos;
        } else if ((c == '(' || c == '{' || c == '[') && closerOf(c) == awaited.back()) {
            awaited.push_back(awaited.back());  // a nested group of the same kind
        }
    }
    return npos;
}

// The bytes of an ANSI-C escape ($'…'): `text` starts after the backslash. Gives the bytes and
// how many bytes of `text` the escape took; a NUL byte ends the quoted text, as in bash.
std::pair<std::string, std::size_t> ansiEscape(std::string_view text) {
    if (text.empty()) return {"\\", 0};
    const char e = text.front();
    const auto digits = [&](std::size_t most, auto isDigit) {
        std::size_t n = 1;
        while (n <= most && n < text.size() && isDigit(text[n])) ++n;
        return n - 1;
    };
    switch (e) {
        case 'a': return {"\a", 1};
        case 'b': return {"\b", 1};
        case 'e':
        case 'E': return {"\x1B", 1};
        case 'f': return {"\f", 1};
        case 'n': return {"\n", 1};
        case 'r': return {"\r", 1};
        case 't': return {"\t", 1};
        case 'v': return {"\v", 1};
        case '\\':
        case '\'':
        case '"':
        case '?': return {std::string(1, e), 1};
        case 'c':
            if (text.size() < 2) return {"\\c", 1};
            return {std::string(1, static_cast<char>(text[1] & 0x1F)), 2};
        case 'x':
        case 'u':
        case 'U': {
            const std::size_t count = digits(e == 'x' ? 2 : e == 'u' ? 4 : 8, Text::isAsciiHexDigit);
            if (count == 0) return {std::string("\\") + e, 1};
            std::uint32_t value = 0;
            for (std::size_t k = 1; k <= count; ++k)
                value = value * 16 + static_cast<std::uint32_t>(Text::asciiHexValue(text[k]));
            std::string bytes;
            if (e == 'x') {
                bytes.push_back(static_cast<char>(value));
            } else {
                Text::appendScalar(bytes, static_cast<char32_t>(value));
            }
            return {bytes, count + 1};
        }
        default: break;
    }
    if (e >= '0' && e <= '7') {
        const std::size_t count = 1 + digits(2, [](char c) { return c >= '0' && c <= '7'; });
        unsigned value = 0;
        for (std::size_t k = 0; k < count; ++k) value = value * 8 + static_cast<unsigned>(text[k] - '0');
        return {std::string(1, static_cast<char>(value & 0xFF)), count};
    }
    return {std::string("\\") + e, 1};
}

// The text of ANSI-C quoting ($'…') whose quoted part starts at `from`, decoded, and where its
// closing quote stands (the text's size when none does). A NUL byte ends the text, as in bash.
std::pair<std::string, std::size_t> ansiCText(std::string_view text, std::size_t from) {
    std::string out;
    bool ended = false;
    std::size_t k = from;
    while (k < text.size() && text[k] != '\'') {
        std::string bytes;
        if (text[k] == '\\') {
            auto [decoded, length] = ansiEscape(text.substr(k + 1));
            bytes = std::move(decoded);
            k += 1 + std::max<std::size_t>(length, 1);
            if (length == 0) k = text.size();
        } else {
            bytes.push_back(text[k]);
            ++k;
        }
        for (const char b : bytes) {
            if (b == '\0') ended = true;
            if (!ended) out.push_back(b);
        }
    }
    return {out, std::min(k, text.size())};
}

// A word as it is read: the word, and for each byte of its text whether it stands unquoted as
// written, so that the shell's brace syntax may use it.
struct Building {
    Word word;
    std::string marks;
    bool bracketOpen = false;                // an unquoted "[", which a later "]" closes into a pattern
    std::optional<std::size_t> braceOpenAt;  // where the text after the last unquoted "{" begins
};

constexpr char kAsWritten = 'b';  // see BraceExpansion::MarkedText
constexpr char kQuoted = 'q';

class Reader {
public:
    Reader(std::string_view text, LineState& line, Reading& reading, int depth)
        : text_(text), line_(line), reading_(reading), depth_(depth) {}

    void readAll() {
        while (true) {
            skipBlanks();
            if (atEnd()) break;
            const char c = peek();
            if (conditional_) {
                readConditionalPart();
            } else if (c == '#') {
                while (!atEnd() && peek() != '\n') ++i_;
            } else if (c == '\n') {
                ++i_;
                endCommand();
                readHereDocuments();
            } else if (c == ';' || c == '|' || (c == '&' && peek(1) != '>')) {
                readSeparator(c);
            } else if (c == '(' && peek(1) == '(') {
                readArithmeticCommand();
            } else if (c == '(') {
                // A subshell; a "(" after words defines a function.
                ++i_;
                if (!command_.words.empty() || !command_.assignments.empty() || !command_.redirections.empty()) {
                    incomplete();
                }
                endCommand();
            } else if (c == ')') {
                ++i_;
                endCommand();
            } else if (c == '<' || c == '>' || c == '&') {
                readRedirection();
            } else {
                const std::size_t start = i_;
                Building word = readWord();
                // "2>file": the descriptor's number belongs to the redirection.
                if (!word.word.quoted && isDigits(word.word.text) && (peek() == '<' || peek() == '>')) continue;
                addWord(std::move(word), start);
            }
        }
        if (conditional_) incomplete();  // "[[" never closed
        endCommand();
    }

private:
    struct HereDocument {
        std::string delimiter;
        bool stripsTabs = false;
        bool expands = false;  // its delimiter was not quoted: the body is expanded
    };

    bool atEnd() const { return i_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const { return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0'; }
    void incomplete() { reading_.complete = false; }

    void skipBlanks() {
        while (!atEnd()) {
            if (isBlank(peek())) {
                ++i_;
            } else if (peek() == '\\' && peek(1) == '\n') {
                i_ += 2;
            } else {
                break;
            }
        }
    }

    void readSeparator(char c) {
        if (c == ';' && (peek(1) == ';' || peek(1) == '&')) incomplete();  // a "case" item's end
        ++i_;
        if ((c == '&' || c == '|') && peek() == c) {
            ++i_;  // "&&", "||"
        } else if (c == '|' && peek() == '&') {
            ++i_;  // "|&"
        }
        endCommand();
    }

    void endCommand() {
        if (!command_.words.empty() || !command_.assignments.empty() || !command_.redirections.empty()) {
            // A "cd" reads HOME as it was before the folder changes.
            const bool changesFolder = followChanges(command_);
            if (line_.homeMoved) command_.homes = line_.homes;
            if (changesFolder) line_.folderChanged();
            reading_.commands.push_back(std::move(command_));
        }
        command_ = Command{};
        for (Command& inner : nested_) reading_.commands.push_back(std::move(inner));
        nested_.clear();
    }

    // What the command may do to HOME (whose values the rest of the line reads "~" as), and to
    // PWD and OLDPWD (after which their expansions are untold): an assignment; a declaration
    // ("export HOME=…"); any other word that names one of them ("read HOME", "printf -vHOME",
    // "unset HOME", "for HOME in", "declare -n r=HOME"); or a word that cannot be told given to
    // a command that assigns, or a program that cannot be told, eval or source. Whether the
    // command may change folder, after which a value of HOME read from the folder it was in is
    // untold.
    bool followChanges(const Command& command) {
        static constexpr std::array<std::string_view, 7> kRunners{"command", "builtin",   "exec", "time",
                                                                  "noglob",  "nocorrect", "nohup"};
        static constexpr std::array<std::string_view, 7> kDeclarations{"export",   "declare", "typeset", "local",
                                                                       "readonly", "integer", "float"};
        static constexpr std::array<std::string_view, 14> kAssigning{
            "read",  "printf", "let", "mapfile", "readarray", "getopts", "unset",
            "vared", "set",    "for", "select",  "eval",      "source",  "."};
        const auto among = [](const auto& list, std::string_view text) {
            return std::find(list.begin(), list.end(), text) != list.end();
        };
        const auto assigns = [&](std::string_view text) {
            std::size_t nameEnd = 0;
            while (nameEnd < text.size() && isNameByte(text[nameEnd])) ++nameEnd;
            const std::string_view name = text.substr(0, nameEnd);
            if (name == "HOME") {
                const bool plain = nameEnd < text.size() && text[nameEnd] == '=';
                line_.addHome(plain ? std::optional<std::string>(text.substr(nameEnd + 1)) : std::nullopt);
                return true;
            }
            if (name == "PWD" || name == "OLDPWD") {
                line_.foldersTold = false;
                return true;
            }
            return false;
        };
        const auto untold = [&] {
            line_.addHome(std::nullopt);
            line_.foldersTold = false;
        };
        for (const Word& assignment : command.assignments) assigns(assignment.text);
        std::size_t first = 0;
        while (first < command.words.size() && command.words[first].known &&
               among(kRunners, command.words[first].text)) {
            ++first;
            while (first < command.words.size() && command.words[first].text.starts_with('-')) ++first;
        }
        if (first >= command.words.size()) return false;
        const Word& program = command.words[first];
        const bool changesFolder =
            !program.known || program.text == "cd" || program.text == "pushd" || program.text == "popd";
        const bool declares = program.known && among(kDeclarations, program.text);
        const bool mayAssign = declares || (program.known && among(kAssigning, program.text));
        if (!program.known ||
            (program.known && (program.text == "eval" || program.text == "source" || program.text == ".")))
            untold();
        for (std::size_t k = first + 1; k < command.words.size(); ++k) {
            const Word& word = command.words[k];
            if (mayAssign && (word.fields || word.text.find(kUntold) != npos)) untold();
            if (declares) {
                // Each word a brace makes of it assigns as it stands.
                bool assigned = false;
                for (const std::string& text : word.braceWords) assigned = assigns(text) || assigned;
                if (assigned || assigns(word.text)) continue;
            }
            if (mentions(word.text, "HOME")) line_.addHome(std::nullopt);
            if (mentions(word.text, "PWD")) line_.foldersTold = false;
        }
        return changesFolder;
    }

    void addWord(Building building, std::size_t start) {
        static constexpr std::array<std::string_view, 12> reserved{"!",    "{",  "}",     "if",    "then", "elif",
                                                                   "else", "fi", "while", "until", "do",   "done"};
        Word& word = building.word;
        const bool first = command_.words.empty();
        if (first && !word.quoted && std::find(reserved.begin(), reserved.end(), word.text) != reserved.end()) return;
        if (first && isAssignment(text_.substr(start, i_ - start))) {
            // An assignment's value is neither split nor expanded as a pattern or a brace.
            word.fields = false;
            command_.assignments.push_back(std::move(word));
            return;
        }
        if (first && !word.quoted && word.text == "[[") conditional_ = true;
        finish(building);
        command_.words.push_back(std::move(word));
    }

    // "NAME=…", "NAME+=…" or "NAME[…]=…" as written, its name unquoted.
    static bool isAssignment(std::string_view raw) {
        std::size_t n = 0;
        while (n < raw.size() && isNameByte(raw[n])) ++n;
        if (n == 0 || !isNameStart(raw[0])) return false;
        if (n < raw.size() && raw[n] == '[') {
            n = raw.find(']', n);
            if (n == npos) return false;
            ++n;
        }
        if (n < raw.size() && raw[n] == '+') ++n;
        return n < raw.size() && raw[n] == '=';
    }

    // The word's brace expansion, which comes before every other (and, in "[[ … ]]", never).
    void finish(Building& building) const {
        if (conditional_ || building.word.text.find('{') == npos) return;
        std::optional<BraceExpansion::Expansion> expansion =
            BraceExpansion::expand(BraceExpansion::MarkedText{building.word.text, building.marks}, kMostBraceWords);
        if (!expansion) return;
        Word& word = building.word;
        word.known = false;
        word.fields = true;
        word.braceWords = std::move(expansion->words);
        word.manyBraceWords = expansion->many;
        // Each word the brace makes is then expanded as a word of its own: a leading "~" too.
        for (std::string& made : word.braceWords) {
            if (!made.starts_with('~')) continue;
            const std::size_t end = std::min(made.find('/'), made.size());
            const std::string_view prefix = std::string_view(made).substr(1, end - 1);
            std::string replaced;
            if (prefix.empty() && !line_.homeMoved && line_.homes.front()) {
                replaced = *line_.homes.front();
            } else if (prefix.empty() && line_.homeMoved) {
                replaced = std::string(1, kHomeFolder);
            } else if ((prefix == "+" || prefix == "-") && line_.foldersTold) {
                replaced = std::string(1, prefix == "+" ? kWorkingFolder : kPreviousFolder);
            } else {
                replaced = std::string(1, kUntold);
            }
            made.replace(0, end, replaced);
        }
    }

    // A byte written unquoted; "*", "?", and "[" with a "]" after it, make a pattern the shell
    // expands.
    void appendAsWritten(Building& b, char c) const {
        if (c == '*' || c == '?' || c == '[') b.word.pattern = true;
        if (c == '[') b.bracketOpen = true;
        if (c == '{') b.braceOpenAt = b.word.text.size() + 1;
        if ((c == '*' || c == '?' || (c == ']' && b.bracketOpen)) && !conditional_) b.word.fields = true;
        // zsh's extended patterns read "^" as "not", and with BRACE_CCL "{ab}" is "a b".
        if (c == '^') noteZshPattern(b, b.word.text.size(), true);
        if (c == '}' && b.braceOpenAt && b.word.text.size() > *b.braceOpenAt) {
            noteZshPattern(b, *b.braceOpenAt - 1, false);
        }
        b.word.text.push_back(c);
        b.marks.push_back(kAsWritten);
    }

    // A pattern of zsh's extended ones whose words begin with the text up to `prefix`: where
    // that may be empty or an option, they may be any words. Its operator matches file names
    // (`matching`), or, a brace of BRACE_CCL, only makes words.
    void noteZshPattern(Building& b, std::size_t prefix, bool matching) const {
        if (conditional_) return;
        if (matching) b.word.pattern = true;
        const std::string_view kept = std::string_view(b.word.text).substr(0, std::min(prefix, b.word.text.size()));
        if (kept.empty() || kept.front() == '-' || kept.front() == '+' || kept.find(kUntold) != npos) {
            b.word.fields = true;
        } else {
            b.word.zshPattern = true;
        }
    }
    // A byte quoted, escaped, or given by an expansion: the shell takes it as it is.
    void appendQuoted(Building& b, char c) const {
        if (c == '*' || c == '?' || c == '[') b.word.pattern = true;
        if (c == ']' && b.bracketOpen && !conditional_) b.word.fields = true;
        b.word.text.push_back(c);
        b.marks.push_back(kQuoted);
    }
    // An expansion whose value cannot be told; outside double quotes (`split`) it may make any
    // number of words.
    void appendUntold(Building& b, bool split) const {
        b.word.text.push_back(kUntold);
        b.marks.push_back(kQuoted);
        b.word.known = false;
        if (split && !conditional_) b.word.fields = true;
    }
    void appendHome(Building& b, bool split) const {
        if (line_.homeMoved) {
            // Any of several values, or one read from the folder the shell was in.
            appendMarker(b, kHomeFolder, split);
            return;
        }
        const std::optional<std::string>& home = line_.homes.front();
        if (!home) {
            appendUntold(b, split);
            return;
        }
        for (const char c : *home) {
            b.word.text.push_back(c);
            b.marks.push_back(kQuoted);
        }
        // Unquoted, a home folder with a blank or a pattern in its name is split or expanded.
        if (split && !conditional_ && home->find_first_of(" \t\n*?[") != npos) b.word.fields = true;
    }
    // The folder the shell is in, or was in before its last "cd": whoever follows the line reads
    // it, unless the line may have changed PWD or OLDPWD.
    void appendFolder(Building& b, char marker, bool split) const {
        if (line_.foldersTold) {
            appendMarker(b, marker, split);
        } else {
            appendUntold(b, split);
        }
    }
    void appendMarker(Building& b, char marker, bool split) const {
        b.word.text.push_back(marker);
        b.marks.push_back(kQuoted);
        b.word.known = false;
        // Unquoted, a folder with a blank or a pattern in its name is split or expanded.
        if (split && !conditional_) b.word.fields = true;
    }

    void noteParameter(std::string_view name) {
        if (name.empty() || name == "HOME") return;
        if (parameters_.insert(std::string(name)).second) reading_.parameters.emplace_back(name);
    }

    // Whether a "(" right after the word read so far opens a group of an extended pattern:
    // bash's extglob ("@(a|b)", "!(x)", "*(…)", "+(…)", "?(…)"), zsh's KSH_GLOB, its grouping
    // and its glob qualifiers ("*(D)"); not an array's value ("a=(…)") nor a function's "name()".
    bool opensPatternGroup(std::size_t start) const {
        if (conditional_ || i_ == start) return false;
        const std::string_view raw = text_.substr(start, i_ - start);
        if (raw.back() == '=' && isAssignment(raw)) return false;
        return peek(1) != ')' || !isName(raw);
    }
    // The group, to its ")": the shell may match it, and the operator before it, with any
    // name, so the two stand as a "*"; what it holds is read as a line of its own (zsh's
    // "=(…)" runs it), and the reading is incomplete, so the line is read roughly too.
    void readPatternGroup(Building& b) {
        if (!b.marks.empty() && b.marks.back() == kAsWritten &&
            std::string_view("?*+@!").find(b.word.text.back()) != npos) {
            b.word.text.pop_back();
            b.marks.pop_back();
        }
        incomplete();
        appendAsWritten(b, '*');
        const std::size_t close = closingOf(text_, i_);
        readNested(text_.substr(i_ + 1, close == npos ? npos : close - i_ - 1));
        i_ = close == npos ? text_.size() : close + 1;
    }

    Building readWord() {
        Building b;
        const std::size_t start = i_;
        while (!atEnd()) {
            const char c = peek();
            if (endsWord(c)) {
                if (c != '(' || !opensPatternGroup(start)) break;
                readPatternGroup(b);
                continue;
            }
            switch (c) {
                case '\\':
                    if (peek(1) == '\n') {
                        i_ += 2;
                    } else {
                        b.word.quoted = true;
                        if (i_ + 1 < text_.size()) appendQuoted(b, text_[i_ + 1]);
                        i_ = std::min(i_ + 2, text_.size());
                    }
                    continue;
                case '\'': readSingleQuoted(b); continue;
                case '"': readDoubleQuoted(b); continue;
                case '$': readDollar(b, false); continue;
                case '`': readBackQuoted(b, false); continue;
                case '~':
                    if (i_ == start) {
                        readTilde(b, false);
                        continue;
                    }
                    // zsh's extended patterns read it as "but not"; after the "=" or a ":" of a
                    // word that reads as an assignment ("HOME=~+/x"), bash expands it as at the
                    // start (zsh only in a declaration).
                    noteZshPattern(b, b.word.text.size(), true);
                    if (text_[i_ - 1] == '=' || text_[i_ - 1] == ':') {
                        b.word.known = false;
                        if (isAssignment(text_.substr(start, i_ - start))) {
                            readTilde(b, true);
                            b.word.known = false;
                            continue;
                        }
                    }
                    break;
                case '#':
                    // zsh's extended patterns read it as the byte before repeated, or left out.
                    if (i_ != start) noteZshPattern(b, b.word.text.size() - 1, true);
                    break;
                case '=':
                    // zsh reads "=name" as the path of the program "name".
                    if (i_ == start && i_ + 1 < text_.size() && !endsWord(text_[i_ + 1])) b.word.known = false;
                    break;
                default: break;
            }
            appendAsWritten(b, c);
            ++i_;
        }
        return b;
    }

    // A tilde-prefix, up to a "/" (or, in an assignment's value, a ":").
    void readTilde(Building& b, bool inAssignment) {
        std::size_t end = i_ + 1;
        while (end < text_.size() && !endsWord(text_[end]) && text_[end] != '/' &&
               !(inAssignment && text_[end] == ':')) {
            ++end;
        }
        const std::string_view prefix = text_.substr(i_ + 1, end - i_ - 1);
        if (prefix.find_first_of("'\"\\$`") != npos) {
            appendAsWritten(b, '~');  // a quoted tilde-prefix is no expansion
            ++i_;
            return;
        }
        if (prefix.empty()) {
            appendHome(b, false);
        } else if (prefix == "+") {
            appendFolder(b, kWorkingFolder, false);
        } else if (prefix == "-") {
            appendFolder(b, kPreviousFolder, false);
        } else {
            appendUntold(b, false);  // "~user", "~+1"
        }
        i_ = end;
    }

    void readSingleQuoted(Building& b) {
        b.word.quoted = true;
        const std::size_t close = text_.find('\'', i_ + 1);
        if (close == npos) incomplete();
        const std::size_t end = close == npos ? text_.size() : close;
        for (std::size_t k = i_ + 1; k < end; ++k) appendQuoted(b, text_[k]);
        i_ = close == npos ? text_.size() : close + 1;
    }

    void readDoubleQuoted(Building& b) {
        b.word.quoted = true;
        ++i_;
        while (!atEnd()) {
            const char c = peek();
            if (c == '"') {
                ++i_;
                return;
            }
            if (c == '\\') {
                const char next = peek(1);
                if (next == '\n') {
                    i_ += 2;
                } else if (next == '$' || next == '`' || next == '"' || next == '\\') {
                    appendQuoted(b, next);
                    i_ += 2;
                } else {
                    appendQuoted(b, c);
                    ++i_;
                }
            } else if (c == '$') {
                readDollar(b, true);
            } else if (c == '`') {
                readBackQuoted(b, true);
            } else {
                appendQuoted(b, c);
                ++i_;
            }
        }
        incomplete();  // the quote was left open
    }

    void readDollar(Building& b, bool inDoubleQuotes) {
        const char next = peek(1);
        if (next == '\'' && !inDoubleQuotes) {
            readAnsiC(b);
        } else if (next == '"' && !inDoubleQuotes) {
            ++i_;
            readDoubleQuoted(b);  // a translated text: "…" as far as the shell's reading goes
        } else if (next == '(' || next == '[') {
            // A command substitution, or arithmetic (whose array subscripts may run one).
            incomplete();
            appendUntold(b, !inDoubleQuotes);
            readGroup(i_ + 1);
        } else if (next == '{') {
            const std::size_t close = closingOf(text_, i_ + 1);
            const std::string_view inside = text_.substr(i_ + 2, close == npos ? npos : close - i_ - 2);
            if (inside == "HOME") {
                appendHome(b, !inDoubleQuotes);
            } else if (inside == "PWD" || inside == "OLDPWD") {
                appendFolder(b, inside == "PWD" ? kWorkingFolder : kPreviousFolder, !inDoubleQuotes);
                noteParameter(inside);
            } else {
                // "${a[@]}" and "${!a@}" make several words even in double quotes.
                appendUntold(b, !inDoubleQuotes || inside.find('@') != npos);
                const std::string_view named =
                    inside.substr(inside.starts_with('!') || inside.starts_with('#') ? 1 : 0);
                std::size_t nameEnd = 0;
                while (nameEnd < named.size() && isNameByte(named[nameEnd])) ++nameEnd;
                noteParameter(named.substr(0, nameEnd));
                const bool plain =
                    isName(inside) || isDigits(inside) || (inside.size() == 1 && isSpecialParameter(inside.front()));
                if (!plain) {
                    incomplete();
                    // "${HOME:=x}", zsh's "${HOME::=x}": an operator that may assign it.
                    const std::string_view name = named.substr(0, nameEnd);
                    if (named.size() == inside.size() && inside.find('=') != npos) {
                        if (name == "HOME") line_.addHome(std::nullopt);
                        if (name == "PWD" || name == "OLDPWD") line_.foldersTold = false;
                    }
                    readNested(inside);
                }
            }
            i_ = close == npos ? text_.size() : close + 1;
            if (close == npos) incomplete();
        } else if (isNameStart(next)) {
            std::size_t end = i_ + 1;
            while (end < text_.size() && isNameByte(text_[end])) ++end;
            const std::string_view name = text_.substr(i_ + 1, end - i_ - 1);
            if (name == "HOME") {
                appendHome(b, !inDoubleQuotes);
            } else if (name == "PWD" || name == "OLDPWD") {
                appendFolder(b, name == "PWD" ? kWorkingFolder : kPreviousFolder, !inDoubleQuotes);
                noteParameter(name);
            } else {
                appendUntold(b, !inDoubleQuotes);
                noteParameter(name);
            }
            i_ = end;
        } else if (isSpecialParameter(next)) {
            appendUntold(b, !inDoubleQuotes || next == '@');
            i_ += 2;
        } else if ((next == '=' || next == '~' || next == '^' || next == '+') && isNameStart(peek(2))) {
            // zsh's "$=name" (split), "$~name" (a pattern), "$^name" and "$+name".
            std::size_t end = i_ + 2;
            while (end < text_.size() && isNameByte(text_[end])) ++end;
            appendUntold(b, true);
            noteParameter(text_.substr(i_ + 2, end - i_ - 2));
            i_ = end;
        } else {
            if (inDoubleQuotes) {
                appendQuoted(b, '$');
            } else {
                appendAsWritten(b, '$');
            }
            ++i_;
        }
    }

    // The group opened at `open` ("(" of a substitution or "[" of arithmetic) read as a command
    // line of its own, then passed.
    void readGroup(std::size_t open) {
        const std::size_t close = closingOf(text_, open);
        if (close == npos) {
            incomplete();
            readNested(text_.substr(open + 1));
            i_ = text_.size();
            return;
        }
        readNested(text_.substr(open + 1, close - open - 1));
        i_ = close + 1;
    }

    void readAnsiC(Building& b) {
        b.word.quoted = true;
        auto [bytes, end] = ansiCText(text_, i_ + 2);
        for (const char c : bytes) appendQuoted(b, c);
        if (end >= text_.size()) incomplete();
        i_ = std::min(end + 1, text_.size());
    }

    void readBackQuoted(Building& b, bool inDoubleQuotes) {
        incomplete();
        appendUntold(b, !inDoubleQuotes);
        const std::size_t close = closingBackQuote(text_, i_);
        const std::size_t end = close == npos ? text_.size() : close;
        // Inside back quotes a backslash quotes "\", "`" and "$" only.
        std::string inside;
        for (std::size_t k = i_ + 1; k < end; ++k) {
            if (text_[k] == '\\' && k + 1 < end &&
                (text_[k + 1] == '\\' || text_[k + 1] == '`' || text_[k + 1] == '$')) {
                ++k;
            }
            inside.push_back(text_[k]);
        }
        readNested(inside);
        i_ = close == npos ? text_.size() : close + 1;
    }

    void readNested(std::string_view inside) {
        if (depth_ >= kMostNesting) return;
        Reading nested;
        Reader(inside, line_, nested, depth_ + 1).readAll();
        for (Command& command : nested.commands) nested_.push_back(std::move(command));
        for (std::string& body : nested.hereDocuments) reading_.hereDocuments.push_back(std::move(body));
        for (const std::string& name : nested.parameters) noteParameter(name);
        if (!nested.complete) incomplete();
    }

    // "((…))", alone or after "for": arithmetic, where "<<" shifts and opens no here-document.
    // What it may run (its substitutions, and an array subscript's) is read as a line of its own,
    // whose here-documents, if any, end within it; the rest of the line goes on after "))".
    void readArithmeticCommand() {
        incomplete();
        endCommand();
        const std::size_t close = closingOf(text_, i_);
        if (close == npos) {
            readNested(text_.substr(i_ + 1));
            i_ = text_.size();
            return;
        }
        readNested(text_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        endCommand();
    }

    // Inside "[[ … ]]": its operators are words, and "]]" ends it.
    void readConditionalPart() {
        const char c = peek();
        const char next = peek(1);
        if (c == '\n') {
            ++i_;
            return;
        }
        if ((c == '&' && next == '&') || (c == '|' && next == '|')) {
            addOperator(std::string(2, c));
            i_ += 2;
            return;
        }
        if (c == '(' || c == ')' || c == '<' || c == '>') {
            addOperator(std::string(1, c));
            ++i_;
            return;
        }
        if (c == ';' || c == '&' || c == '|') {
            // Not part of a condition: the shell would refuse the line.
            incomplete();
            conditional_ = false;
            readSeparator(c);
            return;
        }
        Building word = readWord();
        const bool closes = !word.word.quoted && word.word.text == "]]";
        command_.words.push_back(std::move(word.word));
        if (closes) conditional_ = false;
    }
    void addOperator(std::string text) {
        Word word;
        word.text = std::move(text);
        command_.words.push_back(std::move(word));
    }

    void readRedirection() {
        const bool bothOutputs = peek() == '&';  // "&>", "&>>"
        if (bothOutputs) ++i_;
        const char c = peek();
        ++i_;
        if (!bothOutputs && peek() == '(') {
            // A process substitution, "<(…)" or ">(…)": a command run beside this one.
            incomplete();
            Building word;
            appendUntold(word, false);
            readGroup(i_);
            command_.words.push_back(std::move(word.word));
            return;
        }
        bool writes = c == '>';
        bool zshOnly = false;
        bool copies = false;  // ">&", "<&": a descriptor's copy, or ">&file"
        bool hereDocument = false;
        bool stripsTabs = false;
        bool hereString = false;
        if (c == '>') {
            if (peek() == '>' || peek() == '|') {
                ++i_;
            } else if (!bothOutputs && peek() == '&') {
                ++i_;
                copies = true;
            }
            if (!copies && peek() == '!') {
                ++i_;
                zshOnly = true;
            }
        } else if (peek() == '<') {
            ++i_;
            if (peek() == '<') {
                ++i_;
                hereString = true;
            } else {
                hereDocument = true;
                if (peek() == '-') {
                    ++i_;
                    stripsTabs = true;
                }
            }
        } else if (peek() == '&') {
            ++i_;
            copies = true;
        } else if (peek() == '>') {
            ++i_;
            writes = true;  // "<>": read and written
        }
        skipBlanks();
        if (atEnd() || endsWord(peek())) {
            incomplete();
            return;
        }
        if (hereDocument) {
            hereDocuments_.push_back(readDelimiter(stripsTabs));
            return;
        }
        Building target = readWord();
        finish(target);
        if (hereString) {
            command_.redirections.push_back(Redirection{false, false, std::move(target.word)});
            return;
        }
        if (copies) {
            const std::string_view text = target.word.text;
            const std::string_view number = text.ends_with('-') ? text.substr(0, text.size() - 1) : text;
            if (number.empty() || isDigits(number)) return;  // ">&2", ">&-", "<&3-"
            if (c == '<') return;
        }
        command_.redirections.push_back(Redirection{writes, zshOnly, std::move(target.word)});
    }

    // A here-document's delimiter, read as the shell reads it: its quotes removed and nothing
    // expanded ("$X", "~" and "$HOME" stand as written); quoted in any part, the body is not
    // expanded.
    HereDocument readDelimiter(bool stripsTabs) {
        HereDocument document{{}, stripsTabs, true};
        while (!atEnd() && !endsWord(peek())) {
            const char c = peek();
            if (c == '\\') {
                if (peek(1) != '\n') {
                    document.expands = false;
                    if (i_ + 1 < text_.size()) document.delimiter.push_back(text_[i_ + 1]);
                }
                i_ = std::min(i_ + 2, text_.size());
            } else if (c == '\'') {
                document.expands = false;
                const std::size_t close = text_.find('\'', i_ + 1);
                if (close == npos) incomplete();
                const std::size_t end = close == npos ? text_.size() : close;
                document.delimiter.append(text_.substr(i_ + 1, end - i_ - 1));
                i_ = close == npos ? text_.size() : close + 1;
            } else if (c == '"' || (c == '$' && peek(1) == '"')) {
                document.expands = false;
                i_ += c == '$' ? 2 : 1;
                while (!atEnd() && peek() != '"') {
                    if (peek() == '\\' && std::string_view("$`\"\\\n").find(peek(1)) != npos) ++i_;
                    if (!atEnd()) document.delimiter.push_back(text_[i_]);
                    ++i_;
                }
                if (atEnd()) incomplete();
                ++i_;
            } else if (c == '$' && peek(1) == '\'') {
                document.expands = false;
                auto [bytes, end] = ansiCText(text_, i_ + 2);
                document.delimiter += bytes;
                if (end >= text_.size()) incomplete();
                i_ = std::min(end + 1, text_.size());
            } else if (c == '$' && (peek(1) == '(' || peek(1) == '{' || peek(1) == '[')) {
                // Kept as written, blanks and all.
                const std::size_t close = closingOf(text_, i_ + 1);
                const std::size_t end = close == npos ? text_.size() : close + 1;
                document.delimiter.append(text_.substr(i_, end - i_));
                if (close == npos) incomplete();
                i_ = end;
            } else if (c == '`') {
                const std::size_t close = closingBackQuote(text_, i_);
                const std::size_t end = close == npos ? text_.size() : close + 1;
                document.delimiter.append(text_.substr(i_, end - i_));
                if (close == npos) incomplete();
                i_ = end;
            } else {
                document.delimiter.push_back(c);
                ++i_;
            }
        }
        return document;
    }

    // The next line of a here-document's body. In a body that is expanded, a line that ends in
    // an odd number of backslashes goes on in the next, the backslash and the line break
    // removed, before bash and zsh compare it with the delimiter ("EO\" then "F" ends "EOF").
    std::string readBodyLine(bool expands) {
        std::string line;
        while (true) {
            std::size_t end = text_.find('\n', i_);
            if (end == npos) end = text_.size();
            const std::string_view part = text_.substr(i_, end - i_);
            i_ = std::min(end + 1, text_.size());
            std::size_t backslashes = 0;
            while (backslashes < part.size() && part[part.size() - 1 - backslashes] == '\\') ++backslashes;
            if (expands && end < text_.size() && backslashes % 2 == 1) {
                line.append(part.substr(0, part.size() - 1));
                continue;
            }
            line.append(part);
            return line;
        }
    }

    // An expanded here-document's body, read as the text of double quotes: the commands of its
    // substitutions are commands of the line.
    void readExpandedBody(const std::string& body) {
        if (body.find_first_of("$`") == npos) return;
        Reading nested;
        Reader reader(body, line_, nested, depth_ + 1);
        reader.readAsDoubleQuotedText();
        for (Command& command : nested.commands) reading_.commands.push_back(std::move(command));
        for (std::string& inner : nested.hereDocuments) reading_.hereDocuments.push_back(std::move(inner));
        for (const std::string& name : nested.parameters) noteParameter(name);
        if (!nested.complete) incomplete();
    }
    void readAsDoubleQuotedText() {
        Building ignored;
        while (!atEnd()) {
            const char c = peek();
            if (c == '\\') {
                i_ += 2;
            } else if (c == '$') {
                readDollar(ignored, true);
            } else if (c == '`') {
                readBackQuoted(ignored, true);
            } else {
                ++i_;
            }
        }
        endCommand();
    }

    // The bodies of the here-documents the line just ended opened, each up to its delimiter.
    void readHereDocuments() {
        for (const HereDocument& document : hereDocuments_) {
            std::string body;
            bool ended = false;
            while (!atEnd()) {
                const std::string line = readBodyLine(document.expands);
                std::string_view compared = line;
                if (document.stripsTabs)
                    compared.remove_prefix(std::min(compared.find_first_not_of('\t'), compared.size()));
                if (compared == document.delimiter) {
                    ended = true;
                    break;
                }
                body.append(line);
                body.push_back('\n');
            }
            if (document.expands && (body.find("$(") != npos || body.find("${") != npos || body.find("$[") != npos ||
                                     body.find('`') != npos)) {
                incomplete();
            }
            if (!ended && !document.delimiter.empty()) incomplete();
            if (document.expands) readExpandedBody(body);
            reading_.hereDocuments.push_back(std::move(body));
        }
        hereDocuments_.clear();
    }

    std::string_view text_;
    LineState& line_;
    Reading& reading_;
    int depth_;
    std::size_t i_ = 0;
    Command command_;
    bool conditional_ = false;     // inside "[[ … ]]"
    std::vector<Command> nested_;  // the commands of the substitutions in this one
    std::vector<HereDocument> hereDocuments_;
    std::unordered_set<std::string> parameters_;  // those noted in reading_.parameters
};
}  // namespace

Reading read(std::string_view command, const std::optional<std::string>& homeFolder) {
    return read(command, Homes{homeFolder});
}

Reading read(std::string_view command, const Homes& homes) {
    Reading reading;
    LineState line(homes.empty() ? Homes{std::nullopt} : homes);
    Reader(command, line, reading, 0).readAll();
    return reading;
}

}  // namespace corvane::ShellWords
