#include "Installers/JsonTextEdit.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/TextUtf8.h"

namespace corvane::JsonTextEdit {

namespace {

// Where a value stands in the text, and for a container, where each of its entries does: an
// entry runs from its first byte (a member's key) to its value's last, so the bytes between two
// entries are the separator that leads to the second.
struct Node {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the value's last byte
    bool object = false;
    bool array = false;
    struct Entry {
        std::size_t begin = 0;
        std::string key{};  // a member's, decoded
        Node* value = nullptr;
    };
    std::vector<Entry> entries{};
};

// Reads the text's values with their places. The text is strict JSON, already read as such.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The document's value, or nothing where the text is not as expected.
    Node* document(std::size_t& start, std::size_t& end) {
        start = skipSpace(0);
        Node* root = value(start);
        if (root == nullptr) return nullptr;
        end = root->end;
        return skipSpace(end) == text_.size() ? root : nullptr;
    }

    // Every value read, in the order of the text.
    const std::deque<Node>& nodes() const { return nodes_; }

private:
    std::size_t skipSpace(std::size_t at) const {
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
            ++at;
        return at;
    }

    // One past a string's closing quote, or nothing.
    std::optional<std::size_t> stringEnd(std::size_t at) const {
        for (std::size_t i = at + 1; i < text_.size(); ++i) {
            if (text_[i] == '\\')
                ++i;
            else if (text_[i] == '"')
                return i + 1;
        }
        return std::nullopt;
    }

    Node* value(std::size_t at) {
        if (at >= text_.size()) return nullptr;
        Node& node = nodes_.emplace_back();
        node.begin = at;
        const char first = text_[at];
        if (first == '{' || first == '[') return container(node, first == '{');
        if (first == '"') {
            const std::optional<std::size_t> end = stringEnd(at);
            if (!end) return nullptr;
            node.end = *end;
            return &node;
        }
        std::size_t end = at;
        while (end < text_.size() && std::string_view(",]} \t\n\r").find(text_[end]) == std::string_view::npos) ++end;
        if (end == at) return nullptr;
        node.end = end;
        return &node;
    }

    Node* container(Node& node, bool object) {
        node.object = object;
        node.array = !object;
        const char close = object ? '}' : ']';
        std::size_t at = skipSpace(node.begin + 1);
        if (at < text_.size() && text_[at] == close) {
            node.end = at + 1;
            return &node;
        }
        while (at < text_.size()) {
            Node::Entry entry{at};
            if (object) {
                const std::optional<std::size_t> keyEnd = text_[at] == '"' ? stringEnd(at) : std::nullopt;
                if (!keyEnd) return nullptr;
                entry.key = nlohmann::json::parse(text_.substr(at, *keyEnd - at)).get<std::string>();
                at = skipSpace(*keyEnd);
                if (at >= text_.size() || text_[at] != ':') return nullptr;
                at = skipSpace(at + 1);
            }
            entry.value = value(at);
            if (entry.value == nullptr) return nullptr;
            node.entries.push_back(std::move(entry));
            at = skipSpace(node.entries.back().value->end);
            if (at < text_.size() && text_[at] == ',') {
                at = skipSpace(at + 1);
                continue;
            }
            if (at < text_.size() && text_[at] == close) {
                node.end = at + 1;
                return &node;
            }
            return nullptr;
        }
        return nullptr;
    }

    std::string_view text_;
    std::deque<Node> nodes_;  // stable addresses
};

// A value's new text, and how many values in it are written anew rather than kept.
struct Rewritten {
    std::string text;
    std::size_t writtenAnew = 0;
};

class Writer {
public:
    explicit Writer(std::string_view text) : text_(text) {}

    std::optional<Rewritten> rewritten(const Node& node, const nlohmann::json& after) {
        // Pathological texts (arrays of arrays, each element changed) would make the matching of
        // elements slow: past this many values tried, the text is written anew instead.
        if (++tried_ > kMostTried) return std::nullopt;
        const std::string_view original = text_.substr(node.begin, node.end - node.begin);
        if (nlohmann::json::parse(original) == after) return Rewritten{std::string(original), 0};
        if (node.object && after.is_object()) return object(node, after);
        if (node.array && after.is_array()) return array(node, after);
        // A value of another kind is written anew only where that writes no layout of its own.
        if (after.is_structured() && !after.empty()) return std::nullopt;
        return Rewritten{Json::dump(after, {.style = JsonStyle::prettySorted, .escapeSlashes = false}), 1};
    }

private:
    static constexpr std::size_t kMostTried = 100000;

    // The container's text with the entries kept, each with its new text, in order: the bytes
    // after its opening bracket, each kept entry after the separator that led to it (the first
    // after none), and the bytes before its closing bracket.
    std::string joined(const Node& node, const std::vector<std::pair<std::size_t, std::string>>& kept) const {
        const char open = node.object ? '{' : '[';
        const char close = node.object ? '}' : ']';
        if (kept.empty()) return {open, close};
        const std::vector<Node::Entry>& entries = node.entries;
        std::string out(1, open);
        out += text_.substr(node.begin + 1, entries.front().begin - node.begin - 1);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::size_t index = kept[k].first;
            if (k > 0) {
                const std::size_t from = entries[index - 1].value->end;
                out += text_.substr(from, entries[index].begin - from);
            }
            out += kept[k].second;
        }
        const std::size_t last = entries.back().value->end;
        out += text_.substr(last, node.end - 1 - last);
        out += close;
        return out;
    }

    // An entry's text with its value written anew: a member's key and colon as they were.
    std::optional<Rewritten> entryText(const Node::Entry& entry, const nlohmann::json& after) {
        std::optional<Rewritten> value = rewritten(*entry.value, after);
        if (!value) return std::nullopt;
        value->text.insert(0, text_.substr(entry.begin, entry.value->begin - entry.begin));
        return value;
    }

    std::optional<Rewritten> object(const Node& node, const nlohmann::json& after) {
        std::set<std::string, std::less<>> keys;
        for (const Node::Entry& entry : node.entries)
            if (!keys.insert(entry.key).second) return std::nullopt;  // a key named twice
        for (const auto& [key, value] : after.items())
            if (!keys.contains(key)) return std::nullopt;  // a member added
        std::vector<std::pair<std::size_t, std::string>> kept;
        std::size_t writtenAnew = 0;
        for (std::size_t i = 0; i < node.entries.size(); ++i) {
            const auto found = after.find(node.entries[i].key);
            if (found == after.end()) continue;
            std::optional<Rewritten> text = entryText(node.entries[i], *found);
            if (!text) return std::nullopt;
            writtenAnew += text->writtenAnew;
            kept.emplace_back(i, std::move(text->text));
        }
        return Rewritten{joined(node, kept), writtenAnew};
    }

    // Between two elements kept as they are, the elements before, `gone` of them from `first`,
    // and the new ones, `added` of them from `firstAfter`: each new one changes one of the
    // elements before in place, in order, and the others are taken out. Of the ways to choose
    // them, the one that writes the fewest values anew (the earliest of those); none where the
    // new ones outnumber the elements before, or no way changes each in place.
    bool closeGap(const Node& node, const nlohmann::json& after, std::size_t first, std::size_t gone,
                  std::size_t firstAfter, std::size_t added, std::vector<std::pair<std::size_t, std::string>>& kept,
                  std::size_t& writtenAnew) {
        if (added == 0) return true;
        if (added > gone) return false;
        constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
        // changed[k][l]: element first + k changed into new element l, when it can be.
        std::vector<std::vector<std::optional<std::optional<Rewritten>>>> changed(
            gone, std::vector<std::optional<std::optional<Rewritten>>>(added));
        const auto change = [&](std::size_t k, std::size_t l) -> const std::optional<Rewritten>& {
            if (!changed[k][l]) changed[k][l] = entryText(node.entries[first + k], after[firstAfter + l]);
            return *changed[k][l];
        };
        // fewest[k][l]: the fewest values written anew to change elements k.. into new ones l..
        std::vector<std::vector<std::size_t>> fewest(gone + 1, std::vector<std::size_t>(added + 1, none));
        for (std::size_t k = gone + 1; k-- > 0;) {
            fewest[k][added] = 0;
            for (std::size_t l = added; l-- > 0;) {
                if (gone - k < added - l) continue;
                std::size_t best = fewest[k + 1][l];
                if (const std::optional<Rewritten>& text = change(k, l); text && fewest[k + 1][l + 1] != none)
                    best = std::min(best, text->writtenAnew + fewest[k + 1][l + 1]);
                fewest[k][l] = best;
            }
        }
        if (fewest[0][0] == none) return false;
        for (std::size_t k = 0, l = 0; l < added; ++k) {
            const std::optional<Rewritten>& text = change(k, l);
            if (text && fewest[k + 1][l + 1] != none && text->writtenAnew + fewest[k + 1][l + 1] == fewest[k][l]) {
                writtenAnew += text->writtenAnew;
                kept.emplace_back(first + k, text->text);
                ++l;
            }
        }
        return true;
    }

    // The elements are matched in order to the longest run of equal ones; between two matches,
    // the elements before are changed in place into the new ones or taken out (closeGap).
    std::optional<Rewritten> array(const Node& node, const nlohmann::json& after) {
        const std::size_t n = node.entries.size(), m = after.size();
        std::vector<nlohmann::json> before;
        before.reserve(n);
        for (const Node::Entry& entry : node.entries)
            before.push_back(
                nlohmann::json::parse(text_.substr(entry.value->begin, entry.value->end - entry.value->begin)));
        // common[i][j]: the longest run of equal elements in before[i..] and after[j..].
        std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                common[i][j] =
                    before[i] == after[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
        std::vector<std::pair<std::size_t, std::string>> kept;
        std::size_t writtenAnew = 0;
        std::size_t i = 0, j = 0, gapI = 0, gapJ = 0;
        while (i < n && j < m) {
            if (before[i] == after[j] && common[i][j] == common[i + 1][j + 1] + 1) {
                if (!closeGap(node, after, gapI, i - gapI, gapJ, j - gapJ, kept, writtenAnew)) return std::nullopt;
                kept.emplace_back(i, std::string(text_.substr(node.entries[i].begin,
                                                              node.entries[i].value->end - node.entries[i].begin)));
                gapI = ++i;
                gapJ = ++j;
            } else if (common[i + 1][j] >= common[i][j + 1]) {
                ++i;
            } else {
                ++j;
            }
        }
        if (!closeGap(node, after, gapI, n - gapI, gapJ, m - gapJ, kept, writtenAnew)) return std::nullopt;
        return Rewritten{joined(node, kept), writtenAnew};
    }

    std::string_view text_;
    std::size_t tried_ = 0;
};

}  // namespace

std::optional<std::string> rewritten(std::string_view text, const nlohmann::json& after) {
    // A byte-order mark an editor wrote stays where it is, ahead of the value's text.
    const std::string_view unmarked = Text::withoutByteOrderMark(text);
    const std::string_view mark = text.substr(0, text.size() - unmarked.size());
    try {
        Reader reader(unmarked);
        std::size_t start = 0, end = 0;
        const Node* root = reader.document(start, end);
        if (root == nullptr) return std::nullopt;
        const std::optional<Rewritten> value = Writer(unmarked).rewritten(*root, after);
        if (!value) return std::nullopt;
        std::string result = std::string(mark) + std::string(unmarked.substr(0, start)) + value->text +
                             std::string(unmarked.substr(end));
        // Only text that reads back as the value meant is given.
        if (nlohmann::json::parse(result) != after) return std::nullopt;
        return result;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<RepeatedKey> repeatedKey(std::string_view text) {
    text = Text::withoutByteOrderMark(text);
    try {
        Reader reader(text);
        std::size_t start = 0, end = 0;
        if (reader.document(start, end) == nullptr) return std::nullopt;
        std::optional<std::pair<std::size_t, std::string>> first;  // where the key is named again, and the key
        for (const Node& node : reader.nodes()) {
            if (!node.object) continue;
            std::set<std::string_view> keys;
            for (const Node::Entry& entry : node.entries)
                if (!keys.insert(entry.key).second && (!first || entry.begin < first->first))
                    first.emplace(entry.begin, entry.key);
        }
        if (!first) return std::nullopt;
        const std::string_view before = text.substr(0, first->first);
        return RepeatedKey{first->second, static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace corvane::JsonTextEdit
