// Decodes a bridge line and applies two text rules through the installed headers and library;
// exits 1 and says what differed when a result is wrong.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Text.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

namespace {

bool expect(bool holds, const char* what) {
    if (!holds) std::fprintf(stderr, "corvane-consumer: %s\n", what);
    return holds;
}

}  // namespace

int main() {
    using namespace corvane;
    bool ok = true;

    Bytes line = bytesOf("{\"directive\":{\"_0\":{\"action\":\"allow\",\"reason\":\"Allowed by Bash(ls)\"}}}\n");
    const std::vector<BridgeEnvelope> envelopes = BridgeCodec::drainLines<BridgeEnvelope>(line);
    const HookDirective* directive = envelopes.size() == 1 ? std::get_if<HookDirective>(&envelopes[0].value) : nullptr;
    ok &= expect(directive != nullptr, "the line did not decode to one directive");
    if (directive) {
        ok &= expect(directive->action == HookDirective::Action::allow, "the directive does not allow");
        ok &= expect(directive->reason == "Allowed by Bash(ls)", "the directive's reason differs");
    }
    ok &= expect(line.empty(), "the decoded line was not consumed");

    ok &= expect(Text::folded("Ünïcödé") == "unicode", "folding \"Ünïcödé\" does not give \"unicode\"");
    ok &= expect(Text::truncated("e\u0301te\u0301 long", 3) == "e\u0301te\u0301…",
                 "cutting at three grapheme clusters does not keep \"été\" and add \"…\"");
    return ok ? 0 : 1;
}
