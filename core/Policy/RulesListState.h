// What a rules list shows for one policy file: no file, a file that does not parse, a file
// without rules, or its rules.
#pragma once

namespace corvane {

enum class RulesListState { missing, unreadable, empty, listing };

// What is known of the file, named where it is given: rulesListState({.exists = true, ...}).
struct RulesListFacts {
    bool exists = false;
    bool parseFailed = false;
    bool isEmpty = false;  // it lists no rules

    bool operator==(const RulesListFacts&) const = default;
};

// A parse failure wins over everything; otherwise an existing file is empty or listing.
RulesListState rulesListState(const RulesListFacts& facts);

}  // namespace corvane
