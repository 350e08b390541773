#include "Installers/TomlLines.h"

#include <algorithm>

#include "Foundation/Text.h"

namespace corvane::TomlLines {

namespace {

// A basic string's escape (the text after its backslash) undone; an escape TOML does not know
// is kept as written.
void appendUnescaped(std::string& out, std::string_view escape) {
    switch (escape[0]) {
        case 'b': out += '\b'; return;
        case 't': out += '\t'; return;
        case 'n': out += '\n'; return;
        case 'f': out += '\f'; return;
        case 'r': out += '\r'; return;
        case 'e': out += '\x1b'; return;
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case 'u':
        case 'U': {
            if (escape.size() == 1) break;
            char32_t scalar = 0;
            for (char c : escape.substr(1)) scalar = scalar * 16 + static_cast<char32_t>(Text::asciiHexValue(c));
            // Beyond Unicode or a surrogate: TOML allows neither, so the escape stays as written.
            if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) break;
            Text::appendScalar(out, scalar);
            return;
        }
        default: break;
    }
    out += '\\';
    out += escape;
}

// The length of the escape at `at` (the character after a backslash): its hexadecimal digits
// for "u" and "U" when all are there, else 1.
std::size_t escapeLength(std::string_view text, std::size_t at) {
    const std::size_t digits = text[at] == 'u' ? 4 : text[at] == 'U' ? 8 : 0;
    if (digits == 0 || at + digits >= text.size()) return 1;
    for (std::size_t i = 1; i <= digits; ++i)
        if (!Text::isAsciiHexDigit(text[at + i])) return 1;
    return digits + 1;
}

// A dotted key's parts, read from `at` up to the first of `stops` outside quotes (where `at` is
// left, or at the end).
std::vector<std::string> readKey(std::string_view text, std::size_t& at, std::string_view stops) {
    std::vector<std::string> parts(1);
    for (char quote = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quote == '"' && c == '\\' && at + 1 < text.size()) {
            const std::size_t length = escapeLength(text, at + 1);
            appendUnescaped(parts.back(), text.substr(at + 1, length));
            at += length;
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                parts.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (stops.find(c) != std::string_view::npos) {
            break;
        } else if (c == '.') {
            parts.emplace_back();
        } else if (c != ' ' && c != '\t') {
            parts.back() += c;
        }
    }
    return parts;
}

enum class Open { nothing, multiLineBasic, multiLineLiteral };

// An array or inline table open in a value, for the depth values nest to.
struct Level {
    bool table = false;        // an inline table, whose entries begin with keys
    bool inKey = false;        // an inline table's key is being read
    std::size_t keyParts = 0;  // the parts of the key read so far, past its first
};

// What is still open at the end of a line: a multi-line string, and arrays or inline tables.
struct ValueState {
    Open string = Open::nothing;
    std::vector<Level> levels{};
    std::size_t base = 0;         // the nesting of the value itself: its table's and its key's
    std::size_t keyParts = 0;     // the sum of the levels' key parts
    std::size_t firstLine = 0;    // where the value began
    std::size_t stringLine = 0;   // where the open multi-line string began
    std::size_t stringIndex = 0;  // and which of that line's strings it is
    bool isOpen() const { return string != Open::nothing || !levels.empty(); }
    std::size_t nesting() const { return base + levels.size() + keyParts; }
};

void reached(Document& document, std::size_t nesting, std::size_t lineIndex) {
    Line& line = document.read[lineIndex];
    line.nesting = std::max(line.nesting, nesting);
    document.nesting = std::max(document.nesting, nesting);
}

// Reads a single-line string whose opening quote is at `at - 1`: its contents, and `at` left
// after the closing quote; false when the line ends first.
bool readString(std::string_view text, std::size_t& at, char quote, std::string& out) {
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == quote) {
            ++at;
            return true;
        }
        if (quote == '"' && c == '\\' && at + 1 < text.size()) {
            const std::size_t length = escapeLength(text, at + 1);
            appendUnescaped(out, text.substr(at + 1, length));
            at += length;
        } else {
            out += c;
        }
    }
    return false;
}

// Reads on in a multi-line string from `at`; true with `at` after the closing quotes, false
// when the line ends first (the line feed then belongs to the string).
bool readMultiLineString(std::string_view text, std::size_t& at, Open kind, std::string& out) {
    const std::string_view close = kind == Open::multiLineBasic ? "\"\"\"" : "'''";
    for (; at < text.size(); ++at) {
        if (text.substr(at).starts_with(close)) {
            at += close.size();
            return true;
        }
        const char c = text[at];
        if (kind == Open::multiLineBasic && c == '\\') {
            if (at + 1 == text.size()) return false;  // a line-ending backslash joins the lines
            const std::size_t length = escapeLength(text, at + 1);
            appendUnescaped(out, text.substr(at + 1, length));
            at += length;
        } else {
            out += c;
        }
    }
    out += '\n';
    return false;
}

// Takes out the string whose opening quote is at `at` into the line's strings, `at` left after
// it. False where the line ends inside it: a multi-line string then stays open in `state`, and a
// single-line one breaks the line.
bool scanString(std::string_view text, std::size_t& at, std::size_t lineIndex, ValueState& state, Line& line) {
    const char quote = text[at];
    line.strings.emplace_back();
    if (text.substr(at).starts_with(quote == '"' ? "\"\"\"" : "'''")) {
        at += 3;
        const Open kind = quote == '"' ? Open::multiLineBasic : Open::multiLineLiteral;
        if (readMultiLineString(text, at, kind, line.strings.back())) return true;
        state.string = kind;
        state.stringLine = lineIndex;
        state.stringIndex = line.strings.size() - 1;
        return false;
    }
    ++at;
    if (readString(text, at, quote, line.strings.back())) return true;
    line.broken = true;
    return false;
}

// Counts the arrays and inline tables a character of a value opens or closes, and the parts of
// an inline table's keys, for the depth values nest to.
void scanStructure(char c, std::size_t lineIndex, ValueState& state, Document& document) {
    Level* level = state.levels.empty() ? nullptr : &state.levels.back();
    if (c == '[' || c == '{') {
        if (level) level->inKey = false;
        state.levels.push_back({c == '{', c == '{', 0});
        reached(document, state.nesting(), lineIndex);
    } else if ((c == ']' || c == '}') && level) {
        state.keyParts -= level->keyParts;
        state.levels.pop_back();
    } else if (level && level->table) {
        // An inline table's entry: its key's parts nest the value set under it.
        if (c == ',') {
            state.keyParts -= level->keyParts;
            level->keyParts = 0;
            level->inKey = true;
        } else if (c == '=') {
            level->inKey = false;
        } else if (c == '.' && level->inKey) {
            ++level->keyParts;
            ++state.keyParts;
            reached(document, state.nesting(), lineIndex);
        }
    }
}

// Follows a value from `at` to the end of the line or a comment: strings are taken out into the
// line, brackets counted. Gives where the value's text ends on this line.
std::size_t scanValue(std::string_view text, std::size_t at, std::size_t lineIndex, ValueState& state,
                      Document& document) {
    Line& line = document.read[lineIndex];
    if (state.string != Open::nothing) {
        std::string& collected = document.read[state.stringLine].strings[state.stringIndex];
        if (!readMultiLineString(text, at, state.string, collected)) return text.size();
        state.string = Open::nothing;
    }
    while (at < text.size()) {
        const char c = text[at];
        if (c == '#') return at;
        if (c == '"' || c == '\'') {
            if (!scanString(text, at, lineIndex, state, line)) return text.size();
            continue;
        }
        scanStructure(c, lineIndex, state, document);
        ++at;
    }
    return at;
}

bool startsKey(char c) {
    return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '_' || c == '-' || c == '"' || c == '\'';
}

void readHeader(std::string_view trimmed, Line& line) {
    line.kind = Kind::header;
    line.arrayTable = trimmed.starts_with("[[");
    std::size_t at = line.arrayTable ? 2 : 1;
    line.key = readKey(trimmed, at, "]");
    const std::string_view close = line.arrayTable ? "]]" : "]";
    if (!trimmed.substr(at).starts_with(close)) {
        line.broken = true;
        return;
    }
    const std::string rest = Text::trimHorizontalWhiteSpace(trimmed.substr(at + close.size()));
    if (!rest.empty() && !rest.starts_with('#')) line.broken = true;
}

// Reads line `index`, which is neither blank, a comment nor a header (`trimmed`: the line without
// the blanks around it), as a key and as much of its value as stands on the line, or as a line
// that is not TOML. The value is set in a table nested `tableNesting` deep.
void readKeyLine(std::string_view trimmed, std::size_t index, std::size_t tableNesting, ValueState& state,
                 Document& document) {
    Line& line = document.read[index];
    std::size_t equals = 0;
    std::vector<std::string> key = readKey(trimmed, equals, "=");
    if (equals == trimmed.size() || !startsKey(trimmed.front())) {
        line.kind = Kind::other;
        return;
    }
    line.kind = Kind::key;
    line.key = std::move(key);
    state.firstLine = index;
    state.base = tableNesting + line.key.size();
    reached(document, state.base, index);
    const std::size_t end = scanValue(trimmed, equals + 1, index, state, document);
    line.value = Text::trimHorizontalWhiteSpace(trimmed.substr(equals + 1, end - equals - 1));
}

// The text split at every line feed (a final line feed gives a last, empty line).
std::vector<std::string_view> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

}  // namespace

bool isBlank(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return Text::trimHorizontalWhiteSpace(line).empty();
}

Document read(std::string_view text) {
    Document document;
    document.lines = splitAtLineFeeds(text);
    document.read.resize(document.lines.size());

    ValueState state;
    std::size_t tableNesting = 0;            // of the table the keys are set in
    std::optional<std::size_t> lastContent;  // the last line that is neither blank nor a comment
    std::size_t lastContentFirst = 0;        // where the value or header of that line began
    for (std::size_t index = 0; index < document.lines.size(); ++index) {
        // A carriage return before the line feed belongs to the line break.
        std::string_view raw = document.lines[index];
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        Line& line = document.read[index];
        if (state.isOpen()) {
            line.kind = Kind::continuation;
            scanValue(raw, 0, index, state, document);
            lastContent = index;
            lastContentFirst = state.firstLine;
            continue;
        }
        const std::string trimmed = Text::trimHorizontalWhiteSpace(raw);
        if (trimmed.empty()) continue;
        if (trimmed.starts_with('#')) {
            line.kind = Kind::comment;
            continue;
        }
        lastContent = index;
        lastContentFirst = index;
        if (trimmed.starts_with('[')) {
            readHeader(trimmed, line);
            tableNesting = 2 * line.key.size();
            reached(document, tableNesting, index);
            continue;
        }
        readKeyLine(trimmed, index, tableNesting, state, document);
    }
    if (state.isOpen())
        document.unfinishedFrom = state.firstLine;
    else if (lastContent && document.read[*lastContent].broken)
        document.unfinishedFrom = lastContentFirst;
    return document;
}

std::optional<std::string> stringValue(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'')) return std::nullopt;
    if (value.starts_with("\"\"\"") || value.starts_with("'''")) return std::nullopt;
    std::size_t at = 1;
    std::string contents;
    if (!readString(value, at, value.front(), contents) || at != value.size()) return std::nullopt;
    return contents;
}

}  // namespace corvane::TomlLines
