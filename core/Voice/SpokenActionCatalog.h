// The seven voice actions together, on the spoken side: which are offered to the grammar and to
// the model, how a spoken sentence or a name the model wrote resolves to an action and its
// proposal, and the catalogue text the model's instructions carry. The descriptions and the
// lookups by tool name that the permission policy makes are Model/VoiceActionCatalog.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Voice/VoiceActionType.h"

namespace corvane::SpokenActionCatalog {

// Published for the companion; no rule here reads it.
inline constexpr std::size_t maximumSummaryLength = 96;

// The seven actions: Clipboard, AudioOutput, Agent, Shortcut, Open, Volume, Media.
const std::vector<VoiceActionType>& all();
// Clipboard, AudioOutput, Agent, Volume, Media, then Shortcut when offered, then Open.
const std::vector<VoiceActionType>& offered(bool shortcuts);
// The same as `offered(false)`.
const std::vector<VoiceActionType>& registered();

// A name as spoken or written, reduced for comparison: trimmed, a leading "Voice." (any case)
// dropped, lower-cased, letters and digits only ("Voice.AudioOutput" and "audio output" both
// give "audiooutput").
std::string normalized(std::string_view name);

// The first offered action whose normalized tool name equals the normalized name; nothing for a
// name that normalizes to nothing.
std::optional<VoiceActionType> resolve(std::string_view name, const std::vector<VoiceActionType>& offering);

// The first proposal the sentence yields: the grammar's candidates in order, each proposed by
// its offered action until one accepts.
std::optional<ActionProposal> resolve(std::string_view spoken, const VoiceContext& context,
                                      const std::vector<VoiceActionType>& offering);

// The proposal of the action the model named, with its arguments.
std::optional<ActionProposal> propose(std::string_view actionNamed, const VoiceArguments& arguments,
                                      const VoiceContext& context, const std::vector<VoiceActionType>& offering);

// One line per action, "- Voice.Name(parameters) — summary", joined by line feeds.
std::string promptCatalogue(const std::vector<VoiceActionType>& actions);

}  // namespace corvane::SpokenActionCatalog
