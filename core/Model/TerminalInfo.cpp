/*
 * Reads and writes where a session runs as a JSON object: app is required and the other three
 * fields are optional. fromJson assigns to out only after every field is read.
 */
#include "Model/TerminalInfo.h"

namespace corvane {

void fromJson(const JsonReader& r, TerminalInfo& out) {
    TerminalInfo value;
    value.app = r.required<std::string>("app");
    value.tty = r.optional<std::string>("tty");
    value.sessionID = r.optional<std::string>("sessionID");
    value.windowTitle = r.optional<std::string>("windowTitle");
    out = std::move(value);
}

void toJson(JsonWriter& w, const TerminalInfo& value) {
    w.emptyObject();
    w.field("app", value.app);
    w.field("tty", value.tty);
    w.field("sessionID", value.sessionID);
    w.field("windowTitle", value.windowTitle);
}

}  // namespace corvane
