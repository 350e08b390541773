#include "Plugin.h"

#include <cstdio>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Text.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

extern "C" int corvaneConsumerPluginCheck() {
    using namespace corvane;
    int result = 0;
    if (Text::folded("Ünïcödé") != "unicode") {
        std::fprintf(stderr, "corvane-consumer-plugin: folding \"Ünïcödé\" does not give \"unicode\"\n");
        result = 1;
    }
    Bytes line = bytesOf("{\"directive\":{\"_0\":{\"action\":\"deny\",\"reason\":\"Denied\"}}}\n");
    const std::vector<BridgeEnvelope> envelopes = BridgeCodec::drainLines<BridgeEnvelope>(line);
    const HookDirective* directive = envelopes.size() == 1 ? std::get_if<HookDirective>(&envelopes[0].value) : nullptr;
    if (directive == nullptr || directive->action != HookDirective::Action::deny) {
        std::fprintf(stderr, "corvane-consumer-plugin: the line did not decode to one directive that denies\n");
        result = 1;
    }
    return result;
}
