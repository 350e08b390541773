#include "Shell/ShellWords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Foundation/TextUtf8.h"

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

class Reader {
public:
    Reader(std::string_view text, const std::optional<std::string>& homeFolder, Reading& reading, int depth)
        : text_(text), home_(homeFolder), reading_(reading), depth_(depth) {}

    void readAll() {
        while (true) {
            skipBlanks();
            if (atEnd()) break;
            const char c = peek();
            if (c == '#') {
                while (!atEnd() && peek() != '\n') ++i_;
            } else if (c == '\n') {
                ++i_;
                endCommand();
                readHereDocuments();
            } else if (c == ';' || c == '|' || (c == '&' && peek(1) != '>')) {
                readSeparator(c);
            } else if (c == '(') {
                // A subshell; "((" is arithmetic, and a "(" after words defines a function.
                ++i_;
                if (peek() == '(' || !command_.words.empty() || !command_.assignments.empty() ||
                    !command_.redirections.empty()) {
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
                Word word = readWord();
                // "2>file": the descriptor's number belongs to the redirection.
                if (!word.quoted && isDigits(word.text) && (peek() == '<' || peek() == '>')) continue;
                addWord(std::move(word), start);
            }
        }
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
            reading_.commands.push_back(std::move(command_));
        }
        command_ = Command{};
        for (Command& inner : nested_) reading_.commands.push_back(std::move(inner));
        nested_.clear();
    }

    void addWord(Word word, std::size_t start) {
        static constexpr std::array<std::string_view, 12> reserved{"!",    "{",  "}",     "if",    "then", "elif",
                                                                   "else", "fi", "while", "until", "do",   "done"};
        const bool first = command_.words.empty();
        if (first && !word.quoted && std::find(reserved.begin(), reserved.end(), word.text) != reserved.end()) return;
        if (first && isAssignment(text_.substr(start, i_ - start))) {
            command_.assignments.push_back(std::move(word));
        } else {
            command_.words.push_back(std::move(word));
        }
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

    static void append(Word& word, char c) {
        if (c == '*' || c == '?' || c == '[') word.pattern = true;
        word.text.push_back(c);
    }
    static void untold(Word& word) {
        word.text.push_back(kUntold);
        word.known = false;
    }
    void appendHome(Word& word) const {
        if (home_) {
            word.text += *home_;
        } else {
            untold(word);
        }
    }

    Word readWord() {
        Word word;
        const std::size_t start = i_;
        std::optional<std::size_t> braceOpen;  // where an unquoted "{" stands in the text
        while (!atEnd() && !endsWord(peek())) {
            const char c = peek();
            switch (c) {
                case '\\':
                    if (peek(1) == '\n') {
                        i_ += 2;
                    } else {
                        word.quoted = true;
                        if (i_ + 1 < text_.size()) append(word, text_[i_ + 1]);
                        i_ = std::min(i_ + 2, text_.size());
                    }
                    continue;
                case '\'': readSingleQuoted(word); continue;
                case '"': readDoubleQuoted(word); continue;
                case '$': readDollar(word, false); continue;
                case '`': readBackQuoted(word); continue;
                case '~':
                    if (i_ == start) {
                        readTilde(word);
                        continue;
                    }
                    break;
                case '{': braceOpen = word.text.size(); break;
                case '}':
                    // "{a,b}" and "{a..c}" expand to other words.
                    if (braceOpen) {
                        const std::string_view inside = std::string_view(word.text).substr(*braceOpen);
                        if (inside.find(',') != npos || inside.find("..") != npos) word.known = false;
                    }
                    break;
                default: break;
            }
            append(word, c);
            ++i_;
        }
        return word;
    }

    void readTilde(Word& word) {
        std::size_t end = i_ + 1;
        while (end < text_.size() && !endsWord(text_[end]) && text_[end] != '/') ++end;
        const std::string_view prefix = text_.substr(i_ + 1, end - i_ - 1);
        if (prefix.find_first_of("'\"\\$`") != npos) {
            append(word, '~');  // a quoted tilde-prefix is no expansion
            ++i_;
            return;
        }
        if (prefix.empty()) {
            appendHome(word);
        } else {
            untold(word);  // "~user", "~+", "~-"
        }
        i_ = end;
    }

    void readSingleQuoted(Word& word) {
        word.quoted = true;
        const std::size_t close = text_.find('\'', i_ + 1);
        if (close == npos) incomplete();
        const std::size_t end = close == npos ? text_.size() : close;
        for (std::size_t k = i_ + 1; k < end; ++k) append(word, text_[k]);
        i_ = close == npos ? text_.size() : close + 1;
    }

    void readDoubleQuoted(Word& word) {
        word.quoted = true;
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
                    append(word, next);
                    i_ += 2;
                } else {
                    append(word, c);
                    ++i_;
                }
            } else if (c == '$') {
                readDollar(word, true);
            } else if (c == '`') {
                readBackQuoted(word);
            } else {
                append(word, c);
                ++i_;
            }
        }
        incomplete();  // the quote was left open
    }

    void readDollar(Word& word, bool inDoubleQuotes) {
        const char next = peek(1);
        if (next == '\'' && !inDoubleQuotes) {
            readAnsiC(word);
        } else if (next == '"' && !inDoubleQuotes) {
            ++i_;
            readDoubleQuoted(word);  // a translated text: "…" as far as the shell's reading goes
        } else if (next == '(' || next == '[') {
            // A command substitution, or arithmetic (whose array subscripts may run one).
            incomplete();
            untold(word);
            readGroup(i_ + 1);
        } else if (next == '{') {
            const std::size_t close = closingOf(text_, i_ + 1);
            const std::string_view inside = text_.substr(i_ + 2, close == npos ? npos : close - i_ - 2);
            if (inside == "HOME") {
                appendHome(word);
            } else {
                untold(word);
                const bool plain =
                    isName(inside) || isDigits(inside) || (inside.size() == 1 && isSpecialParameter(inside.front()));
                if (!plain) {
                    incomplete();
                    readNested(inside);
                }
            }
            i_ = close == npos ? text_.size() : close + 1;
            if (close == npos) incomplete();
        } else if (isNameStart(next)) {
            std::size_t end = i_ + 1;
            while (end < text_.size() && isNameByte(text_[end])) ++end;
            if (text_.substr(i_ + 1, end - i_ - 1) == "HOME") {
                appendHome(word);
            } else {
                untold(word);
            }
            i_ = end;
        } else if (isSpecialParameter(next)) {
            untold(word);
            i_ += 2;
        } else {
            append(word, '$');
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

    void readAnsiC(Word& word) {
        word.quoted = true;
        bool ended = false;  // a NUL byte ends the text
        std::size_t k = i_ + 2;
        while (k < text_.size() && text_[k] != '\'') {
            std::string bytes;
            if (text_[k] == '\\') {
                auto [decoded, length] = ansiEscape(text_.substr(k + 1));
                bytes = std::move(decoded);
                k += 1 + std::max<std::size_t>(length, 1);
                if (length == 0) k = text_.size();
            } else {
                bytes.push_back(text_[k]);
                ++k;
            }
            for (const char b : bytes) {
                if (b == '\0') ended = true;
                if (!ended) append(word, b);
            }
        }
        if (k >= text_.size()) incomplete();
        i_ = std::min(k + 1, text_.size());
    }

    void readBackQuoted(Word& word) {
        incomplete();
        untold(word);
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
        Reader(inside, home_, nested, depth_ + 1).readAll();
        for (Command& command : nested.commands) nested_.push_back(std::move(command));
    }

    void readRedirection() {
        const bool bothOutputs = peek() == '&';  // "&>", "&>>"
        if (bothOutputs) ++i_;
        const char c = peek();
        ++i_;
        if (!bothOutputs && peek() == '(') {
            // A process substitution, "<(…)" or ">(…)": a command run beside this one.
            incomplete();
            Word word;
            untold(word);
            readGroup(i_);
            command_.words.push_back(std::move(word));
            return;
        }
        bool writes = c == '>';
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
        Word target = readWord();
        if (hereDocument) {
            hereDocuments_.push_back(HereDocument{target.text, stripsTabs, !target.quoted});
            return;
        }
        if (hereString) return;
        if (copies) {
            const std::string_view text = target.text;
            const std::string_view number = text.ends_with('-') ? text.substr(0, text.size() - 1) : text;
            if (number.empty() || isDigits(number)) return;  // ">&2", ">&-", "<&3-"
            if (c == '<') return;
        }
        command_.redirections.push_back(Redirection{writes, std::move(target)});
    }

    // The bodies of the here-documents the line just ended opened, each up to its delimiter.
    void readHereDocuments() {
        for (const HereDocument& document : hereDocuments_) {
            std::string body;
            while (!atEnd()) {
                std::size_t end = text_.find('\n', i_);
                if (end == npos) end = text_.size();
                const std::string_view line = text_.substr(i_, end - i_);
                i_ = std::min(end + 1, text_.size());
                std::string_view compared = line;
                if (document.stripsTabs)
                    compared.remove_prefix(std::min(compared.find_first_not_of('\t'), compared.size()));
                if (compared == document.delimiter) break;
                body.append(line);
                body.push_back('\n');
            }
            if (document.expands && (body.find("$(") != npos || body.find("${") != npos || body.find("$[") != npos ||
                                     body.find('`') != npos)) {
                incomplete();
            }
        }
        hereDocuments_.clear();
    }

    std::string_view text_;
    const std::optional<std::string>& home_;
    Reading& reading_;
    int depth_;
    std::size_t i_ = 0;
    Command command_;
    std::vector<Command> nested_;  // the commands of the substitutions in this one
    std::vector<HereDocument> hereDocuments_;
};

}  // namespace

Reading read(std::string_view command, const std::optional<std::string>& homeFolder) {
    Reading reading;
    Reader(command, homeFolder, reading, 0).readAll();
    return reading;
}

}  // namespace corvane::ShellWords
