// A raw-value table of an enumeration declared where the build names it (SCOPE), with every case
// (CASES 3) or without the last one (CASES 2). Only compiled, by the compile-failure tests: the
// whole table must compile, and a table that leaves out the last case must not.
#include "Foundation/RawValue.h"

#if SCOPE == 0  // in a named namespace
namespace lights {
enum class Light { red, amber, green };
}
using lights::Light;
#elif SCOPE == 1  // in an anonymous namespace at the top, which clang names "(anonymous namespace)"
namespace {
enum class Light { red, amber, green };
}
#elif SCOPE == 2  // inside a class template
template <int>
struct Signal {
    enum class Light { red, amber, green2 };
};
using Light = Signal<(3)>::Light;
#endif

#if SCOPE == 2
#define LAST_CASE Light::green2
#else
#define LAST_CASE Light::green
#endif

constexpr corvane::RawValueTable<Light, CASES> kLights({
    {Light::red, "red"}, {Light::amber, "amber"},
#if CASES == 3
        {LAST_CASE, "green"},
#endif
});

static_assert(kLights.fromString("amber") == Light::amber);
