// How spoken words are compared with the names the companion knows (devices, sessions,
// Shortcuts, apps, site phrases): one folding for every voice rule, a three-pass name match that
// keeps every item of the best pass, and the reading of spoken positions ("second", "3rd").
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corvane::VoiceMatch {

// Case and diacritics folded without a locale (the text layer's `folded`), then every Unicode
// scalar that is neither a letter nor a number (general categories L and N) turned into a space,
// runs of spaces collapsed and both ends trimmed: "What's up, AirPods?" gives "what s up airpods".
// The test is per scalar, so a spacing mark (category Mc) parts the letters around it. Invalid
// UTF-8 reads as U+FFFD, which is no letter.
std::string fold(std::string_view text);

// The words of a folded text (it holds single spaces only).
std::vector<std::string> words(std::string_view foldedText);

// The positions of the items kept by the first of three passes that keeps any, for a query and
// name lists that are already folded: names equal to the query; names that begin with the query
// or that the query begins with; names that contain the query, or names of four scalars or more
// that the query contains. Empty when the query is empty or no pass keeps an item.
std::vector<std::size_t> matchingPositions(std::string_view foldedQuery,
                                           const std::vector<std::vector<std::string>>& foldedNames);

// The items one of whose names matches the spoken query, in their input order; `names` gives an
// item's list of names.
template <class Item, class Names>
requires(!std::convertible_to<std::invoke_result_t<Names, const Item&>, std::string_view>) std::vector<Item> matches(
    std::string_view query, const std::vector<Item>& items, Names names) {
    std::vector<std::vector<std::string>> folded;
    folded.reserve(items.size());
    for (const Item& item : items) {
        std::vector<std::string> itemNames;
        for (const auto& name : std::invoke(names, item)) itemNames.push_back(fold(name));
        folded.push_back(std::move(itemNames));
    }
    std::vector<Item> kept;
    for (std::size_t position : matchingPositions(fold(query), folded)) kept.push_back(items[position]);
    return kept;
}

// The same with one name per item; `name` gives an item's name.
template <class Item, class Name>
requires std::convertible_to<std::invoke_result_t<Name, const Item&>, std::string_view> std::vector<Item> matches(
    std::string_view query, const std::vector<Item>& items, Name name) {
    return matches(query, items, [&name](const Item& item) {
        return std::vector<std::string>{std::string(std::string_view(std::invoke(name, item)))};
    });
}

// The one item `matches` returns; nothing when it returns none or several.
template <class Item, class Name>
std::optional<Item> unique(std::string_view query, const std::vector<Item>& items, Name name) {
    std::vector<Item> found = matches(query, items, name);
    if (found.size() != 1) return std::nullopt;
    return std::move(found.front());
}

// A spoken position, 1 or more: the first word that is an ordinal ("second", "tercera") or a run
// of ASCII digits alone or followed by exactly two more scalars ("3", "21st"), read within
// signed 64 bits. Other number characters and longer runs are passed over; "0" gives nothing.
std::optional<std::int64_t> ordinal(std::string_view text);

// Reads a run of ASCII digits as a whole number; nothing when it holds anything else, is empty,
// or is too large for a signed 64-bit integer.
std::optional<std::int64_t> asciiNumber(std::string_view digits);

}  // namespace corvane::VoiceMatch
