#include "Shell/AwkProgram.h"

#include <optional>
#include <string>
#include <vector>

#include "Foundation/TextUtf8.h"

namespace corvane::AwkProgram {

namespace {

// What the token before a "/" was, which tells a regular expression from a division as awk's
// grammar does: after an operand (a name, a number, a string, ")" or "]") a "/" divides; where
// an operand may begin, it starts a regular expression.
enum class Before { operand, other };

bool isNameStart(char c) { return Text::isAsciiLetter(c) || c == '_'; }
bool isNameByte(char c) { return isNameStart(c) || Text::isAsciiDigit(c); }

class Reader {
public:
    explicit Reader(std::string_view program) : s_(program) {}

    bool onlyReads() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
                i_ += 2;  // a line continued
            } else if (c == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (c == '\n' || c == ';' || c == '{' || c == '}') {
                endStatement(c);
                ++i_;
                before_ = Before::other;
                last_ = c;
                continue;
            } else if (c == '"') {
                if (!string()) return false;
                before_ = Before::operand;
            } else if (c == '/') {
                if (!slash()) return false;
            } else if (isNameStart(c)) {
                if (!name()) return false;
            } else if (Text::isAsciiDigit(c) || c == '.') {
                while (i_ < s_.size() && (isNameByte(s_[i_]) || s_[i_] == '.')) ++i_;
                before_ = Before::operand;
            } else if (c == '(') {
                parens_.push_back(false);
                ++i_;
                before_ = Before::other;
            } else if (c == ')') {
                if (parens_.empty()) return false;
                // A ")" that closes the condition of "if", "while" or "for" is followed by a
                // statement, which may begin with a regular expression.
                before_ = parens_.back() ? Before::other : Before::operand;
                parens_.pop_back();
                ++i_;
            } else if (c == '|') {
                if (i_ + 1 >= s_.size() || s_[i_ + 1] != '|') return false;  // a pipe to or from a command
                i_ += 2;
                before_ = Before::other;
            } else if (c == '>') {
                // In print or printf, outside the parentheses it began in, ">" and ">>" redirect.
                if (printDepth_ && *printDepth_ == parens_.size()) return false;
                ++i_;
                before_ = Before::other;
            } else if (c == '@' || c == '`') {
                return false;  // gawk's directives and indirect calls
            } else if (c == ']') {
                ++i_;
                before_ = Before::operand;
            } else if ((c == '+' || c == '-') && i_ + 1 < s_.size() && s_[i_ + 1] == c) {
                i_ += 2;  // "++", "--": either side of an operand
            } else if (Text::isAscii(c)) {
                ++i_;
                before_ = Before::other;
            } else {
                return false;
            }
            if (c != ' ' && c != '\t' && c != '\r' && c != '#') last_ = s_[i_ - 1];
        }
        return parens_.empty();
    }

private:
    // A print statement ends at ";", "}" or a line break, unless the line ends where awk reads
    // on (after ",", "&&" or "||").
    void endStatement(char c) {
        if (c == '{' || (c == '\n' && (last_ == ',' || last_ == '&' || last_ == '|'))) return;
        printDepth_.reset();
    }

    bool string() {
        for (++i_; i_ < s_.size(); ++i_) {
            if (s_[i_] == '\\') {
                ++i_;
            } else if (s_[i_] == '"') {
                ++i_;
                return true;
            } else if (s_[i_] == '\n') {
                return false;
            }
        }
        return false;
    }

    bool regex() {
        bool bracket = false;
        for (++i_; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == '\\') {
                ++i_;
            } else if (c == '\n') {
                return false;
            } else if (bracket) {
                if (c == ']') bracket = false;
            } else if (c == '[') {
                bracket = true;
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '^') ++i_;
                if (i_ + 1 < s_.size() && s_[i_ + 1] == ']') ++i_;
            } else if (c == '/') {
                ++i_;
                return true;
            }
        }
        return false;
    }

    // A "/": a division after an operand, else a regular expression. Where awk could read a
    // division as the start of a regular expression, the text up to the next "/" holds no quote
    // that would make the two readings part ways.
    bool slash() {
        if (before_ == Before::operand) {
            const std::size_t next = s_.find('/', i_ + 1);
            const std::size_t line = s_.find('\n', i_ + 1);
            const std::size_t end = std::min(next, line);
            const std::string_view between =
                s_.substr(i_ + 1, end == std::string_view::npos ? std::string_view::npos : end - i_ - 1);
            if (between.find_first_of("\"\\") != std::string_view::npos) return false;
            ++i_;
            before_ = Before::other;
            return true;
        }
        if (!regex()) return false;
        before_ = Before::operand;
        return true;
    }

    bool name() {
        const std::size_t start = i_;
        while (i_ < s_.size() && isNameByte(s_[i_])) ++i_;
        const std::string_view word = s_.substr(start, i_ - start);
        if (word == "system") return false;
        if (word == "print" || word == "printf") {
            printDepth_ = parens_.size();
            before_ = Before::other;
            return true;
        }
        if (word == "if" || word == "while" || word == "for") {
            before_ = Before::other;
            skipBlanks();
            if (i_ < s_.size() && s_[i_] == '(') {
                parens_.push_back(true);
                ++i_;
            }
            return true;
        }
        static constexpr std::string_view kBeforeOperand[] = {"return", "in", "else", "do", "case", "getline"};
        before_ = Before::operand;
        for (const std::string_view keyword : kBeforeOperand) {
            if (word == keyword) before_ = Before::other;
        }
        return true;
    }

    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    Before before_ = Before::other;
    // For each "(" still open, whether it opened the condition of "if", "while" or "for".
    std::vector<bool> parens_;
    char last_ = '\n';  // the last byte read outside blanks and comments
    // The parentheses open where a print or printf statement began; none outside one.
    std::optional<std::size_t> printDepth_;
};

}  // namespace

bool onlyReads(std::string_view program) { return Reader(program).onlyReads(); }

}  // namespace corvane::AwkProgram
