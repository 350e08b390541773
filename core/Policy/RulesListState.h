// What a rules list shows for one policy file: no file, a file that does not parse, a file
// without rules, or its rules.
#pragma once

namespace corvane {

enum class RulesListState { missing, unreadable, empty, listing };

// A parse failure wins over everything; otherwise an existing file is empty or listing.
RulesListState rulesListState(bool exists, bool parseFailed, bool isEmpty);

}  // namespace corvane
