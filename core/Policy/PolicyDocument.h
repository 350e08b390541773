// Line editing of one policy file's text: adds or removes single rules in the "allow:" and
// "deny:" blocks while every other line (comments, blank lines, unknown lines) stays byte for
// byte. Lines are read as the policy reader reads them (see PolicyParser::lines), and new lines
// end with the file's own line break.
#pragma once

#include <string>
#include <string_view>

#include "Policy/PolicyRuleKind.h"

namespace corvane {

struct PolicyDocument {
    std::string text;  // the whole file

    bool operator==(const PolicyDocument&) const = default;

    // True when a block of the kind lists the rule (compared by canonical text; canonically
    // equivalent texts, "é" as one character or as "e" and an accent, are the same); false for
    // a text that is no valid rule.
    bool contains(std::string_view ruleText, PolicyRuleKind kind) const;

    // Adds the rule as the first item below the kind's header, or appends a new block when the
    // text has none. False, with the text unchanged, when the rule is already listed, the text
    // is no valid rule (or no UTF-8), or the rule cannot be written so that it reads back as
    // itself.
    bool insert(std::string_view ruleText, PolicyRuleKind kind);

    // Deletes every item of every block of the kind that is this rule (a comment on its line
    // goes too). True only when a line was deleted and the text no longer holds the rule in
    // that list; the text may still have changed when false is returned.
    bool remove(std::string_view ruleText, PolicyRuleKind kind);
};

}  // namespace corvane
