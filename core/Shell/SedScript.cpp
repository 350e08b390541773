#include "Shell/SedScript.h"

#include <string>

#include "Foundation/TextUtf8.h"

namespace corvane::SedScript {

namespace {

class Parser {
public:
    explicit Parser(std::string_view script) : s_(script) {}

    bool onlyReads() {
        while (true) {
            skip(" \t\n;");
            if (atEnd()) return true;
            const char c = s_[i_];
            if (c == '#') {
                toLineEnd();
                continue;
            }
            if (c == '}') {
                ++i_;
                continue;
            }
            if (!addresses()) return false;
            skip(" \t");
            while (!atEnd() && s_[i_] == '!') {
                ++i_;
                skip(" \t");
            }
            if (atEnd() || !command()) return false;
        }
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }
    void skip(std::string_view bytes) {
        while (!atEnd() && bytes.find(s_[i_]) != std::string_view::npos) ++i_;
    }
    void toLineEnd() {
        while (!atEnd() && s_[i_] != '\n') ++i_;
    }
    void digits() {
        while (!atEnd() && Text::isAsciiDigit(s_[i_])) ++i_;
    }

    // After a command: blanks, then the end, ";", a line break, "}" or a comment.
    bool commandEnds() {
        skip(" \t");
        return atEnd() || s_[i_] == ';' || s_[i_] == '\n' || s_[i_] == '}' || s_[i_] == '#';
    }

    // Text up to the end of the line ("a", "i", "c", and the file of "r" and "R"); a line that
    // ends in a backslash goes on in the next.
    void text() {
        while (!atEnd()) {
            const char c = s_[i_++];
            if (c == '\\' && !atEnd()) {
                ++i_;
            } else if (c == '\n') {
                return;
            }
        }
    }

    // A regular expression up to the delimiter, which a backslash escapes. A bracket expression
    // is read as sed reads it only where it holds neither the delimiter nor a backslash: then
    // every reading ends the expression at the same byte.
    bool regex(char delimiter) {
        while (!atEnd()) {
            const char c = s_[i_++];
            if (c == delimiter) return true;
            if (c == '\n') return false;
            if (c == '\\') {
                if (atEnd() || s_[i_] == '\n') return false;
                ++i_;
            } else if (c == '[') {
                std::size_t k = i_;
                if (k < s_.size() && s_[k] == '^') ++k;
                if (k < s_.size() && s_[k] == ']') ++k;
                for (; k < s_.size() && s_[k] != ']'; ++k) {
                    if (s_[k] == '[' && k + 1 < s_.size() &&
                        (s_[k + 1] == ':' || s_[k + 1] == '=' || s_[k + 1] == '.')) {
                        const std::size_t close = s_.find(std::string{s_[k + 1], ']'}, k + 2);
                        if (close == std::string_view::npos) return false;
                        k = close + 1;
                    }
                    if (k < s_.size() && (s_[k] == delimiter || s_[k] == '\\' || s_[k] == '\n')) return false;
                }
                if (k >= s_.size()) return false;
                i_ = k + 1;
            }
        }
        return false;
    }

    // A replacement up to the delimiter; a backslash escapes any byte, a line break too.
    bool replacement(char delimiter) {
        while (!atEnd()) {
            const char c = s_[i_++];
            if (c == delimiter) return true;
            if (c == '\n') return false;
            if (c == '\\') {
                if (atEnd()) return false;
                ++i_;
            }
        }
        return false;
    }

    bool address() {
        if (atEnd()) return false;
        const char c = s_[i_];
        if (Text::isAsciiDigit(c)) {
            digits();
            if (!atEnd() && s_[i_] == '~') {
                ++i_;
                digits();
            }
            return true;
        }
        if (c == '$') {
            ++i_;
            return true;
        }
        if (c == '/' || c == '\\') {
            ++i_;
            char delimiter = '/';
            if (c == '\\') {
                if (atEnd() || s_[i_] == '\n' || s_[i_] == '\\') return false;
                delimiter = s_[i_++];
            }
            if (!regex(delimiter)) return false;
            skip("IM");
            return true;
        }
        return false;
    }

    // None, one or two addresses ("1,/x/", "/a/,+3", "5,~4").
    bool addresses() {
        const char c = s_[i_];
        if (!(Text::isAsciiDigit(c) || c == '$' || c == '/' || c == '\\')) return true;
        if (!address()) return false;
        skip(" \t");
        if (atEnd() || s_[i_] != ',') return true;
        ++i_;
        skip(" \t");
        if (!atEnd() && (s_[i_] == '+' || s_[i_] == '~')) {
            ++i_;
            digits();
            return true;
        }
        return address();
    }

    bool command() {
        const char c = s_[i_++];
        switch (c) {
            case '{': return true;
            case '=':
            case 'd':
            case 'D':
            case 'g':
            case 'G':
            case 'h':
            case 'H':
            case 'n':
            case 'N':
            case 'p':
            case 'P':
            case 'x':
            case 'z':
            case 'F': return commandEnds();
            case 'l':
            case 'L':
            case 'q':
            case 'Q':
                skip(" \t");
                digits();
                return commandEnds();
            case ':':
            case 'b':
            case 't':
            case 'T':
            case 'v':
                // A label (or a version) up to ";" or the line's end.
                while (!atEnd() && s_[i_] != ';' && s_[i_] != '\n') ++i_;
                return true;
            case 'a':
            case 'i':
            case 'c':
            case 'r':
            case 'R': text(); return true;
            case 's': return substitution();
            case 'y': {
                if (atEnd() || s_[i_] == '\n' || s_[i_] == '\\') return false;
                const char delimiter = s_[i_++];
                return replacement(delimiter) && replacement(delimiter) && commandEnds();
            }
            default: return false;  // "w", "W" and "e" write or run; the rest is not sed's
        }
    }

    bool substitution() {
        if (atEnd() || s_[i_] == '\n' || s_[i_] == '\\') return false;
        const char delimiter = s_[i_++];
        if (!regex(delimiter) || !replacement(delimiter)) return false;
        while (!atEnd()) {
            const char flag = s_[i_];
            if (flag == 'g' || flag == 'p' || flag == 'i' || flag == 'I' || flag == 'm' || flag == 'M' ||
                Text::isAsciiDigit(flag)) {
                ++i_;
            } else {
                break;  // "w" writes and "e" runs
            }
        }
        return commandEnds();
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

bool onlyReads(std::string_view script) { return Parser(script).onlyReads(); }

}  // namespace corvane::SedScript
