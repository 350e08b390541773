/*
 * Turns one Claude-style hook call's JSON into agent events. decodeCall parses the payload,
 * rejects anything but an object or array, and wraps an object with its context in a Call.
 * eventKinds picks a builder by event name; each builder appends event kinds and, for a tool call
 * that runs unasked, fills Findings. The kinds become events sharing one session ID and timestamp,
 * with rising sequence numbers. gatesPermissions decides whether tool calls become permission
 * requests or terminal-approval questions.
 */
#include "Integrations/ClaudeStyleHookDecoder.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Foundation/Uuid.h"
#include "Model/QuestionPrompt.h"
#include "Model/ToolPhrase.h"

namespace corvane::ClaudeStyleHookDecoder {

namespace {

using Kind = AgentEvent::Kind;

// A member of the expected JSON type; any other type counts as absent.
std::optional<std::string> stringMember(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A missing or non-object member yields a static null value, so callers always get a reference
// that stays valid and finds nothing.
const nlohmann::json& objectMember(const nlohmann::json& object, std::string_view key) {
    static const nlohmann::json none;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return none;
    return *found;
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The shortest decimal that reads back to the same double, always with a fractional part:
// 12 -> "12.0", 12.25 -> "12.25".
std::string shortestDecimal(double value) {
    // Wide enough for any double in fixed notation, whose largest values run past 300 digits.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    // A failed conversion gives "0"; a NaN or infinity keeps the text to_chars gives it, with no
    // ".0" added.
    std::string text = error == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
    if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
    return text;
}

// With no session_id the session is named from the agent and the arrival time in seconds: a call
// received at 1234.5 s gives the agent's name followed by "-1234.5".
std::string fallbackSessionID(AgentKind agent, Date receivedAt) {
    return std::string(toString(agent)) + "-" + shortestDecimal(receivedAt.secondsSince1970());
}

// What one hook call reads from its JSON object and its context.
struct Call {
    // Holds references, so a Call must not outlive the parsed hook and the context it was made
    // from.
    const nlohmann::json& hook;
    const HookContext& context;
    bool gatesPermissions;
    std::string eventName;

    std::string tool(std::string_view fallback) const {
        return stringMember(hook, "tool_name").value_or(std::string(fallback));
    }
    const nlohmann::json& toolInput() const { return objectMember(hook, "tool_input"); }
    std::optional<std::string> permissionMode() const { return stringMember(hook, "permission_mode"); }
    bool inNonGatingMode() const {
        const auto mode = permissionMode();
        return mode && nonGatingModes().contains(*mode);
    }
};

// What decoding one call gives besides its events.
struct Findings {
    std::optional<PermissionRequest> unaskedToolCall;
};

std::string activityOrSummary(const PermissionRequest& request) { return request.activity.value_or(request.summary); }

void appendSessionStart(const Call& call, std::vector<Kind>& kinds) {
    std::optional<std::string> cwd = stringMember(call.hook, "cwd");
    // The hook's own cwd wins; the context's cwd is used only when the JSON has none.
    if (!cwd) cwd = call.context.cwd;
    // A session that starts again (a resume, a cleared conversation) after its shell has moved on
    // is still the project's, and so is one in a worktree of the project.
    if (auto root = call.context.sessionProject(cwd)) cwd = std::move(root);
    // The project name is the last component of that folder, or "session" when no folder is known.
    const std::string project = cwd ? Path::lastComponent(*cwd) : std::string("session");
    kinds.push_back(Kind::SessionStarted{project, cwd, call.context.terminal});
    if (auto title = nonEmpty(stringMember(call.hook, "session_title"))) kinds.push_back(Kind::TitleChanged{*title});
}

void appendPromptSubmit(const Call& call, std::vector<Kind>& kinds) {
    const std::string prompt = Text::trimWhiteSpaceAndNewlines(stringMember(call.hook, "prompt").value_or(""));
    // A blank or whitespace-only prompt still marks the session as working.
    if (prompt.empty()) {
        kinds.push_back(Kind::Activity{"Working…"});
    } else {
        kinds.push_back(Kind::PromptSubmitted{prompt});
    }
}

// A permission prompt the agent is about to show: gated only where the agent would not ask.
void appendPermissionPrompt(const Call& call, std::vector<Kind>& kinds) {
    const std::string tool = call.tool("Tool");
    if (tool == "ExitPlanMode") {
        kinds.push_back(Kind::Activity{"Plan ready for review in Claude"});
    } else if (tool == "AskUserQuestion") {
        return;
    } else if (call.inNonGatingMode()) {
        kinds.push_back(Kind::PermissionRequested{
            permissionRequest(tool, call.toolInput(), call.context.receivedAt, std::nullopt)});
    }
}

void appendToolCall(const Call& call, std::vector<Kind>& kinds, Findings& findings) {
    const std::string tool = call.tool("Tool");
    PermissionRequest request =
        permissionRequest(tool, call.toolInput(), call.context.receivedAt, stringMember(call.hook, "tool_use_id"));
    // An unasked call becomes mere activity but is still recorded in Findings, so deny rules can
    // be applied to it; AskUserQuestion is kept off this path even in a non-gating mode.
    if (runsUnasked(call.permissionMode(), tool) && tool != "AskUserQuestion") {
        std::string line = activityOrSummary(request);
        // In plan mode an activity line X becomes "Planning · X".
        if (call.permissionMode() == "plan") line = "Planning · " + line;
        kinds.push_back(Kind::Activity{std::move(line)});
        findings.unaskedToolCall = std::move(request);
    } else if (call.gatesPermissions) {
        // ExitPlanMode is shown as activity rather than raised as a permission request.
        if (tool == "ExitPlanMode") {
            kinds.push_back(Kind::Activity{activityOrSummary(request)});
        } else {
            kinds.push_back(Kind::PermissionRequested{std::move(request)});
        }
    } else {
        // Without gating, the call is shown as a question naming its command when it has one, else
        // its activity or summary.
        kinds.push_back(
            Kind::QuestionAsked{"Approve in terminal · " + request.command.value_or(activityOrSummary(request))});
    }
}

void appendToolFinished(const Call& call, std::vector<Kind>& kinds) {
    // Without gating, appendToolCall raised a QuestionAsked for this tool; QuestionAnswered comes
    // first, so that question is closed before the finished activity.
    if (!call.gatesPermissions) kinds.push_back(Kind::QuestionAnswered{""});
    kinds.push_back(
        Kind::Activity{ToolPhrase::phrase(call.tool("tool"), call.toolInput(), ToolPhrase::Moment::finished)});
}

void appendNotification(const Call& call, std::vector<Kind>& kinds) {
    const auto message = stringMember(call.hook, "message");
    kinds.push_back(Kind::Activity{message ? ToolPhrase::humanizingToolNames(*message) : std::string("Notification")});
}

void appendTurnEnd(const Call& call, std::vector<Kind>& kinds) {
    // Stop and SubagentStop likewise close any terminal question before the turn ends.
    if (!call.gatesPermissions) kinds.push_back(Kind::QuestionAnswered{""});
    kinds.push_back(Kind::TurnEnded{stringMember(call.hook, "last_assistant_message")});
}

std::vector<Kind> eventKinds(const Call& call, Findings& findings) {
    std::vector<Kind> kinds;
    const std::string& name = call.eventName;
    // These three events carry the transcript path; it is appended first as Metadata, before the
    // event's own kinds.
    if (name == "SessionStart" || name == "UserPromptSubmit" || name == "Stop") {
        if (auto path = nonEmpty(stringMember(call.hook, "transcript_path"))) kinds.push_back(Kind::Metadata{*path});
    }
    if (name == "SessionStart") {
        appendSessionStart(call, kinds);
    } else if (name == "UserPromptSubmit") {
        appendPromptSubmit(call, kinds);
    } else if (name == "PermissionRequest" && call.gatesPermissions) {
        appendPermissionPrompt(call, kinds);
    } else if (name == "PermissionRequest" || name == "PreToolUse") {
        appendToolCall(call, kinds, findings);
    } else if (name == "PostToolUse") {
        appendToolFinished(call, kinds);
    } else if (name == "Notification") {
        appendNotification(call, kinds);
    } else if (name == "Stop" || name == "SubagentStop") {
        appendTurnEnd(call, kinds);
    } else if (name == "SessionEnd") {
        kinds.push_back(Kind::SessionEnded{});
    } else {
        // An unknown event name is shown as activity under its own name.
        kinds.push_back(Kind::Activity{name});
    }
    return kinds;
}

}  // namespace

const std::set<std::string, std::less<>>& nonGatingModes() {
    static const std::set<std::string, std::less<>> modes{"bypassPermissions", "dontAsk", "auto", "plan"};
    return modes;
}

// bypassPermissions, dontAsk, auto and plan run every tool unasked; acceptEdits runs only the
// tools isFileEditingTool accepts; no mode, or any other mode, asks.
bool runsUnasked(const std::optional<std::string>& permissionMode, std::string_view tool) {
    if (!permissionMode) return false;
    if (nonGatingModes().contains(*permissionMode)) return true;
    return *permissionMode == "acceptEdits" && isFileEditingTool(tool);
}

PermissionRequest permissionRequest(std::string_view tool, const nlohmann::json& input, Date at,
                                    const std::optional<std::string>& callID) {
    // A static null stands in for a non-object input, so the phrases are built from no input
    // instead of from an array or string.
    static const nlohmann::json noInput;
    const nlohmann::json& object = input.is_object() ? input : noInput;

    PermissionRequest request;
    // Tool "Edit" at 1234 ms with call ID "c1" gives "Edit-1234-c1"; an empty or absent call ID is
    // replaced by a random UUID.
    request.id = std::string(tool) + "-" + std::to_string(at.wholeMillisecondsSince1970()) + "-" +
                 (callID && !callID->empty() ? *callID : Uuid::random().uuidString());
    request.toolName = std::string(tool);
    request.summary = ToolPhrase::phrase(tool, object, ToolPhrase::Moment::asking);
    request.activity = ToolPhrase::phrase(tool, object, ToolPhrase::Moment::running);
    request.refusal = ToolPhrase::phrase(tool, object, ToolPhrase::Moment::refused);
    request.createdAt = at;

    // Without an input object only the phrases are set, and a question gets a fixed summary.
    if (!object.is_object()) {
        if (tool == "AskUserQuestion") request.summary = "Claude has a question";
        return request;
    }
    if (tool == shellToolName) {
        request.command = stringMember(object, "command");
        request.target = request.command;
    } else if (tool == "Edit" || tool == "Write" || tool == "MultiEdit") {
        request.target = stringMember(object, "file_path");
        // new_string is taken first, and content only when there is none.
        request.diff = stringMember(object, "new_string");
        if (!request.diff) request.diff = stringMember(object, "content");
    } else if (tool == "Read") {
        // A file-reading call names its file, so path rules of the policy can match it.
        request.target = stringMember(object, "file_path");
    } else if (tool == "NotebookEdit") {
        request.target = stringMember(object, "notebook_path");
    } else if (tool == "AskUserQuestion") {
        std::vector<QuestionPrompt> prompts = QuestionPrompt::parseAll(object);
        // The first question's text is the summary; when none is parsed, the fixed summary is
        // used.
        request.summary = prompts.empty() ? std::string("Claude has a question") : prompts.front().question;
        request.setQuestions(std::move(prompts));
    } else {
        // Any other tool that is given a command line runs it ("Monitor" runs one and watches its
        // output, and the next such tool may come with any name): it is judged as the shell
        // tool's call is.
        request.command = stringMember(object, "command");
        request.target = request.command;
    }
    return request;
}

std::vector<AgentEvent> decode(const Bytes& payload, const HookContext& context, AgentKind agent,
                               bool gatesPermissions) {
    return decodeCall(payload, context, agent, gatesPermissions).events;
}

DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context, AgentKind agent, bool gatesPermissions) {
    const nlohmann::json hook =
        Json::parse(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    if (!hook.is_object() && !hook.is_array()) {
        throw DecodeError(DecodeError::Kind::dataCorrupted, {}, "The given data was not a JSON object or array.");
    }
    // An array is accepted but yields an empty call: no events and no unasked call.
    if (!hook.is_object()) return {};

    // The event name comes from hook_event_name, else from the context's source.
    const Call call{hook, context, gatesPermissions, stringMember(hook, "hook_event_name").value_or(context.source)};
    const std::string sessionID =
        stringMember(hook, "session_id").value_or(fallbackSessionID(agent, context.receivedAt));
    // Each event takes the next number above the base: with base b, two kinds become b+1 and b+2,
    // in the order the builders appended them.
    std::uint64_t sequence = AgentEvent::sequenceBase(context.receivedAt);

    Findings findings;
    DecodedHookCall decoded;
    for (Kind& kind : eventKinds(call, findings)) {
        decoded.events.push_back(
            AgentEvent{sessionID, agent, ++sequence, context.receivedAt, std::move(kind), std::nullopt});
    }
    decoded.unaskedToolCall = std::move(findings.unaskedToolCall);
    return decoded;
}

}  // namespace corvane::ClaudeStyleHookDecoder
