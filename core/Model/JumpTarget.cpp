/*
 * Reads and writes a JumpTarget as a JSON object whose five keys are all optional, so an object
 * lacking any or all of them reads back with those fields absent.
 */
#include "Model/JumpTarget.h"

namespace corvane {

void fromJson(const JsonReader& r, JumpTarget& out) {
    // Built locally and moved in, so a failed read leaves `out` unchanged.
    JumpTarget value;
    value.terminalApp = r.optional<std::string>("terminalApp");
    value.tty = r.optional<std::string>("tty");
    value.tmuxPane = r.optional<std::string>("tmuxPane");
    value.bundleID = r.optional<std::string>("bundleID");
    value.agentPID = r.optional<std::int32_t>("agentPID");
    out = std::move(value);
}

void toJson(JsonWriter& w, const JumpTarget& value) {
    // A target with nothing known is still an object: {}.
    w.emptyObject();
    w.field("terminalApp", value.terminalApp);
    w.field("tty", value.tty);
    w.field("tmuxPane", value.tmuxPane);
    w.field("bundleID", value.bundleID);
    w.field("agentPID", value.agentPID);
}

}  // namespace corvane
