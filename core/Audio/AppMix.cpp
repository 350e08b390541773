/*
 * Pure rules behind per-app volume: the gain limits and when a tap is needed, the ordering of
 * audible apps into shown and hidden rows, the supervision of a running tap, and the matching of
 * helper processes to their owning apps. Rows and slots share one ordering: the playing app first,
 * then the name ignoring case in the given locale, then the bundle ID. Slots add an idle flag on
 * top of rows.
 */
#include "Audio/AppMix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "Foundation/Text.h"

namespace corvane {

namespace AppMix {

namespace {

// These are matched as plain prefixes, so an entry without a trailing dot also covers longer IDs
// that merely start with it.
constexpr std::array<std::string_view, 15> kSystemPrefixes = {
    "com.apple.controlcenter", "com.apple.corespeechd",
    "com.apple.CoreSpeech",    "com.apple.assistantd",
    "com.apple.Siri",          "com.apple.TelephonyUtilities",
    "com.apple.audio",         "com.apple.avconferenced",
    "com.apple.accessibility", "com.apple.universalaccessd",
    "com.apple.loginwindow",   "com.apple.mediaremote",
    "systemsoundserverd",      "com.corvane.",
    "com.quenfold.",
};

}  // namespace

float clamp(float gain) {
    // A NaN or infinite gain falls back to unity instead of being clamped.
    if (!std::isfinite(gain)) return unity;
    return std::clamp(gain, 0.0f, maxGain);
}

bool needsTap(float gain, bool isMuted) {
    if (isMuted) return true;
    if (!std::isfinite(gain)) return false;
    // A gain within gainTolerance of unity needs no tap. The gain is clamped first, so any value
    // above maxGain is compared as maxGain.
    return std::fabs(clamp(gain) - unity) > gainTolerance;
}

float multiplier(float gain, bool isMuted) { return isMuted ? 0.0f : clamp(gain); }

Rows rows(const std::vector<AudibleApp>& apps, const std::optional<std::string>& playing, int limit,
          std::string_view localeIdentifier) {
    // The apps are copied so the caller's vector keeps its order, and stable_sort keeps input
    // order for apps that are equal on all three keys.
    std::vector<AudibleApp> ordered = apps;
    const auto isPlaying = [&](const AudibleApp& app) { return playing && app.bundleID == *playing; };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const AudibleApp& a, const AudibleApp& b) {
        const bool aPlays = isPlaying(a);
        if (aPlays != isPlaying(b)) return aPlays;
        const std::weak_ordering byName = Text::compareIgnoringCase(a.name, b.name, localeIdentifier);
        if (byName != std::weak_ordering::equivalent) return byName == std::weak_ordering::less;
        return Text::canonicallyLess(a.bundleID, b.bundleID);
    });
    Rows result;
    // A limit of 0 or less shows everything. For example, 7 apps with a limit of 5 show 5 and
    // report hidden as 2.
    if (limit > 0 && static_cast<std::size_t>(limit) < ordered.size()) {
        result.hidden = ordered.size() - static_cast<std::size_t>(limit);
        ordered.resize(static_cast<std::size_t>(limit));
    }
    result.shown = std::move(ordered);
    return result;
}

Slots slots(const std::vector<AudibleApp>& live, const std::vector<AudibleApp>& idle,
            const std::optional<std::string>& playing, int limit, std::string_view localeIdentifier) {
    std::unordered_set<std::string> liveIDs;
    for (const AudibleApp& app : live) liveIDs.insert(app.bundleID);
    std::unordered_set<std::string> idleIDs;
    std::vector<AudibleApp> all = live;
    for (const AudibleApp& app : idle) {
        // An ID present in both lists is kept once, as live.
        if (liveIDs.contains(app.bundleID)) continue;
        idleIDs.insert(app.bundleID);
        all.push_back(app);
    }
    Rows ordered = rows(all, playing, limit, localeIdentifier);
    Slots result;
    result.hidden = ordered.hidden;
    result.shown.reserve(ordered.shown.size());
    for (AudibleApp& app : ordered.shown) {
        const bool isIdle = idleIDs.contains(app.bundleID);
        result.shown.push_back(MixSlot{std::move(app), isIdle});
    }
    return result;
}

TapAction supervise(const TapFacts& facts) {
    // A change of output or of processes forces a rebuild, even when the tap is otherwise healthy.
    if (facts.outputChanged || facts.processesChanged) return TapAction::rebuild;
    return facts.callbacksAdvancing && facts.hasSomewhereToWrite ? TapAction::keep : TapAction::abandon;
}

std::optional<std::string> owningBundleID(std::string_view helper, const std::vector<std::string>& among) {
    if (std::find(among.begin(), among.end(), helper) != among.end()) return std::string(helper);
    const std::string* owner = nullptr;
    std::size_t ownerLength = 0;
    for (const std::string& candidate : among) {
        if (candidate == helper) continue;
        // The candidate must be a prefix that ends at a dot: com.a.b owns com.a.b.helper but not
        // com.a.bx.
        if (helper.size() <= candidate.size() || !helper.starts_with(candidate) || helper[candidate.size()] != '.') {
            continue;
        }
        // The longest prefix wins, measured in graphemes. On a tie the earlier candidate stays,
        // because the comparison is strict.
        const std::size_t length = Text::graphemeCount(candidate);
        if (!owner || length > ownerLength) {
            owner = &candidate;
            ownerLength = length;
        }
    }
    if (!owner) return std::nullopt;
    return *owner;
}

bool isSystemProcess(std::string_view bundleID) {
    return std::any_of(kSystemPrefixes.begin(), kSystemPrefixes.end(),
                       [&](std::string_view prefix) { return bundleID.starts_with(prefix); });
}

Form form(int sourceCount, std::optional<int> threshold) {
    // Without a threshold the form is always rows; a threshold of 6 with 6 sources gives console.
    return threshold && sourceCount >= *threshold ? Form::console : Form::rows;
}

constexpr RawValueTable<Form, 2> kFormRawValues({
    {Form::rows, "rows"},
    {Form::console, "console"},
});

std::string_view toString(Form form) { return kFormRawValues.toString(form); }

}  // namespace AppMix

template <>
std::optional<AppMix::Form> fromString<AppMix::Form>(std::string_view rawValue) {
    return AppMix::kFormRawValues.fromString(rawValue);
}

}  // namespace corvane
