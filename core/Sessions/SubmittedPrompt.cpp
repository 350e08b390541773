/*
 * Classifies submitted prompt text by peeling leading host-tag blocks, whose names come from
 * hostTags, off one sanitized copy of the text. Any task-notification block gives a
 * TaskNotification whose outcome is read from its status or summary tags. Otherwise a command-name
 * or bash-input block rebuilds what the user typed. Otherwise the text left after the leading
 * blocks, less any trailing host blocks, is Typed, and an empty remainder is Injected.
 * startsWithHostTag applies the same leading-block test, and activity turns an outcome into the
 * summary line.
 */
#include "Sessions/SubmittedPrompt.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "Foundation/Text.h"

namespace corvane {

namespace {

std::string concatenated(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

std::string openingTag(std::string_view name) { return concatenated({"<", name, ">"}); }
std::string closingTag(std::string_view name) { return concatenated({"</", name, ">"}); }

// All three views point into the text passed to leadingBlock; rest is empty when the block is
// unclosed.
struct Block {
    std::string_view name;
    std::string_view body;
    std::string_view rest;
};

// An opening tag with attributes or spaces is no host tag; an unclosed block runs to the end.
std::optional<Block> leadingBlock(std::string_view text) {
    // The text between '<' and the first '>' must equal a host tag name exactly: "<bash-input>"
    // matches, "<bash-input x>" does not.
    if (text.empty() || text.front() != '<') return std::nullopt;
    const std::size_t tagEnd = text.find('>');
    if (tagEnd == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(1, tagEnd - 1);
    if (!SubmittedPrompt::hostTags().contains(name)) return std::nullopt;
    const std::string_view after = text.substr(tagEnd + 1);
    const std::string closing = closingTag(name);
    const std::size_t close = after.find(closing);
    if (close == std::string_view::npos) return Block{name, after, {}};
    return Block{name, after.substr(0, close), after.substr(close + closing.size())};
}

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// Only the first block of a name counts; an empty body counts as none.
std::optional<std::string_view> body(std::string_view name, const Pairs& pairs) {
    for (const auto& [tag, text] : pairs) {
        if (tag != name) continue;
        // The body is trimmed before the emptiness test, so a body of only white space also counts
        // as none.
        const std::string_view kept = Text::withoutSurroundingWhiteSpace(text);
        if (kept.empty()) return std::nullopt;
        return kept;
    }
    return std::nullopt;
}

// Repeatedly strips trailing host blocks. Example: "fix it <system-reminder>x</system-reminder>"
// becomes "fix it". A closing tag without a matching opening tag stops the stripping.
std::string_view withoutTrailingBlocks(std::string_view text) {
    while (true) {
        text = Text::withoutTrailingWhiteSpace(text);
        if (text.empty() || text.back() != '>') return text;
        bool cut = false;
        for (const std::string& name : SubmittedPrompt::hostTags()) {
            if (!text.ends_with(closingTag(name))) continue;
            // rfind pairs the closing tag with the last opening tag of the same name.
            const std::size_t open = text.rfind(openingTag(name));
            if (open == std::string_view::npos) return text;
            text = text.substr(0, open);
            cut = true;
            break;
        }
        if (!cut) return text;
    }
}

// The text between the first opening tag of `name` and the first closing tag after it.
std::optional<std::string_view> tagged(std::string_view text, std::string_view name) {
    const std::string opening = openingTag(name);
    const std::size_t open = text.find(opening);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t from = open + opening.size();
    const std::size_t close = text.find(closingTag(name), from);
    if (close == std::string_view::npos) return std::nullopt;
    return text.substr(from, close - from);
}

// Any non-zero exit code means failure, however many digits it has.
bool reportsNonZeroExitCode(std::string_view summary) {
    // Only digits right after the first "exit code " count. "exit code 0" and "exit code 00"
    // report false, "exit code 127" reports true, and "exit code x" reports false.
    constexpr std::string_view marker = "exit code ";
    const std::size_t at = summary.find(marker);
    if (at == std::string_view::npos) return false;
    bool nonZero = false;
    for (std::size_t i = at + marker.size(); i < summary.size(); ++i) {
        const char c = summary[i];
        if (!Text::isAsciiDigit(c)) break;
        if (c != '0') nonZero = true;
    }
    return nonZero;
}

SubmittedPrompt::TaskOutcome outcome(std::string_view notification) {
    std::string status;
    if (const auto text = tagged(notification, "status"))
        status = Text::lowercased(Text::withoutSurroundingWhiteSpace(*text));
    if (status == "failed" || status == "error" || status == "errored") return SubmittedPrompt::TaskOutcome::failed;
    if (status == "killed" || status == "stopped" || status == "cancelled" || status == "canceled" ||
        status == "aborted") {
        return SubmittedPrompt::TaskOutcome::stopped;
    }
    // Without a recognised status, a summary reporting a non-zero exit code still marks failure;
    // anything else finishes.
    const auto summary = tagged(notification, "summary");
    if (summary && reportsNonZeroExitCode(*summary)) return SubmittedPrompt::TaskOutcome::failed;
    return SubmittedPrompt::TaskOutcome::finished;
}

}  // namespace

const std::set<std::string, std::less<>>& SubmittedPrompt::hostTags() {
    // The std::less<> comparator lets names held as string_views be looked up without building a
    // string.
    static const std::set<std::string, std::less<>> tags = {
        "task-notification",    "system-reminder", "local-command-stdout", "local-command-stderr",
        "local-command-caveat", "command-name",    "command-message",      "command-args",
        "bash-input",           "bash-stdout",     "bash-stderr",          "user-prompt-submit-hook",
        "ide_selection",        "ide_opened_file",
    };
    return tags;
}

bool SubmittedPrompt::startsWithHostTag(std::string_view text) {
    const std::string valid = Text::sanitized(text);
    return leadingBlock(Text::withoutLeadingWhiteSpace(valid)).has_value();
}

SubmittedPrompt SubmittedPrompt::classify(std::string_view text) {
    // White space is trimmed in place (views into one sanitized copy), so that a prompt made of
    // thousands of small blocks is read in one pass instead of being copied once per block.
    const std::string valid = Text::sanitized(text);
    std::string_view remaining = Text::withoutSurroundingWhiteSpace(valid);
    Pairs pairs;
    while (const auto block = leadingBlock(remaining)) {
        pairs.emplace_back(block->name, block->body);
        remaining = Text::withoutLeadingWhiteSpace(block->rest);
    }

    // A task-notification block anywhere among the leading blocks wins over command and bash
    // blocks.
    for (const auto& [name, notification] : pairs) {
        if (name == "task-notification") return SubmittedPrompt{TaskNotification{outcome(notification)}};
    }
    if (const auto name = body("command-name", pairs)) {
        // A leading slash is added only when missing. Example: name "deploy" with args "prod"
        // gives "/deploy prod".
        std::string command = concatenated({name->starts_with('/') ? "" : "/", *name});
        if (const auto arguments = body("command-args", pairs)) command = concatenated({command, " ", *arguments});
        return SubmittedPrompt{Typed{std::move(command)}};
    }
    // Example: bash-input "ls -la" gives "! ls -la".
    if (const auto input = body("bash-input", pairs)) return SubmittedPrompt{Typed{concatenated({"! ", *input})}};

    // remaining already has the leading blocks removed, so only trailing host blocks are left to
    // strip.
    const std::string_view typed = withoutTrailingBlocks(remaining);
    if (typed.empty()) return SubmittedPrompt{Injected{}};
    return SubmittedPrompt{Typed{std::string(typed)}};
}

std::string_view activity(SubmittedPrompt::TaskOutcome outcome) {
    switch (outcome) {
        case SubmittedPrompt::TaskOutcome::finished: return "Background task finished";
        case SubmittedPrompt::TaskOutcome::failed: return "Background task failed";
        case SubmittedPrompt::TaskOutcome::stopped: return "Background task stopped";
    }
    // Reached only for an outcome value outside the listed cases.
    return "Background task finished";
}

}  // namespace corvane
