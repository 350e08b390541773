// Tool calls told in words: one short English line for a tool call at one moment of its life,
// for the agent's own tools and for any other tool (MCP tools included) from its name alone.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ToolPhrase {

enum class Moment {
    asking,    // the user is asked to allow the call
    running,   // the call is running
    finished,  // the call ran
    refused,   // the call was refused
};

// The line for `tool` called with `input` (the tool's input object as the agent sent it; any
// value that is not an object, null included, counts as no input): the built-in phrase when
// the tool has one, else the named phrase.
std::string phrase(std::string_view tool, const nlohmann::json& input, Moment moment);

// The phrase of one of the agent's own tools, or nothing for any other tool name.
std::optional<std::string> builtIn(std::string_view tool, const nlohmann::json& input, Moment moment);

// The phrase made from the tool's name alone, for a tool without a built-in phrase.
std::string named(std::string_view tool, Moment moment);

// A readable name: the label of an MCP tool name ("Tracker: list PRs"), else the name unchanged.
std::string name(std::string_view tool);

// True when the text starts with "mcp__".
bool isMCP(std::string_view text);

// The text with every MCP tool name in it replaced by its readable name.
std::string humanizingToolNames(std::string_view text);

// The words of a name, split at "_", "-", " " and "."; with `splittingCase`, also where an
// upper-case letter starts a word ("loadXMLFeed" -> load, XML, feed). Known acronyms take
// their display form ("prs" -> "PRs"); with `splittingCase`, other words are lower-cased
// unless they are all capitals.
std::vector<std::string> words(std::string_view name, bool splittingCase);

}  // namespace corvane::ToolPhrase
