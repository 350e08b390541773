/*
 * Turns the spoken "name" of an open command into a proposal to open an installed app, a site
 * alias or a web address. propose first tries the name without a trailing browser phrase, with
 * aliases before apps. It then tries the whole name with apps before aliases, and last treats it
 * as a bare address. Each lookup goes through resolve, which matches the folded name and then its
 * mishearing variants against folded candidate names. Candidates works those names out lazily,
 * once per call. A lookup ends the search when it finds one item or when the name itself matches
 * several, and only a lookup that matches nothing lets the next one run.
 */
#include "Voice/VoiceOpenAction.h"

#include <cstddef>
#include <string>

#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceMatch.h"
#include "Voice/VoiceMishearings.h"
#include "Voice/VoiceSiteAliases.h"

namespace corvane {

namespace {

using FoldedNames = std::vector<std::vector<std::string>>;

// Joins the words in the range with single spaces; an empty range gives an empty string.
std::string joined(std::vector<std::string>::const_iterator begin, std::vector<std::string>::const_iterator end) {
    std::string text;
    for (auto word = begin; word != end; ++word) {
        if (!text.empty()) text += ' ';
        text += *word;
    }
    return text;
}

// The name without a trailing "in" or "en" and a browser's name; nothing when it has none.
std::optional<std::string> strippingBrowserQualifier(std::string_view name) {
    // The last "in" or "en" is the marker. For "youtube in safari" the marker is at 1, "safari" is
    // a browser, and "youtube" comes back. A marker that is the first word or the last word gives
    // nothing.
    const std::vector<std::string> words = VoiceMatch::words(VoiceMatch::fold(name));
    std::optional<std::size_t> marker;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "in" || words[i] == "en") marker = i;
    }
    if (!marker || *marker == 0 || *marker + 1 >= words.size()) return std::nullopt;
    std::vector<std::string> browser;
    for (std::size_t i = *marker + 1; i < words.size(); ++i) {
        // Words listed in VoiceGrammar::leadingNoise are left out before the rest is compared with
        // the browser names.
        if (!VoiceGrammar::leadingNoise().contains(words[i])) browser.push_back(words[i]);
    }
    if (!VoiceOpenAction::browsers().contains(joined(browser.begin(), browser.end()))) return std::nullopt;
    // The result is built from folded words, not from the text as spoken.
    return joined(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(*marker));
}

// What a name resolves to among items: one of them, several, or none.
struct Resolution {
    enum class Kind { found, ambiguous, none };
    Kind kind = Kind::none;
    std::size_t position = 0;
};

// One match is found and several are ambiguous; with none, the first mishearing variant that
// matches exactly one item is found.
Resolution resolve(std::string_view name, const FoldedNames& names) {
    const std::vector<std::size_t> direct = VoiceMatch::matchingPositions(VoiceMatch::fold(name), names);
    if (direct.size() == 1) return {Resolution::Kind::found, direct.front()};
    // Ambiguity is judged only on the name itself. A variant that matches several items is
    // skipped, and the next variant is tried.
    if (direct.size() > 1) return {Resolution::Kind::ambiguous};
    for (const std::string& variant : VoiceMishearings::variants(name)) {
        const std::vector<std::size_t> matched = VoiceMatch::matchingPositions(variant, names);
        if (matched.size() == 1) return {Resolution::Kind::found, matched.front()};
    }
    return {};
}

// The folded names of the apps and of the aliases, each worked out once per request.
class Candidates {
public:
    // Keeps a reference to the context, so a Candidates must not outlive it; propose keeps it
    // local to one call.
    explicit Candidates(const VoiceContext& context) : context_(context) {}

    // Entry i holds all folded spoken names of context_.apps[i]. resolve returns that position,
    // and lookUpApps uses it to index context.apps.
    const FoldedNames& apps() {
        if (!apps_) {
            apps_.emplace();
            for (const VoiceAppTarget& app : context_.apps) {
                std::vector<std::string> folded;
                for (const std::string& name : app.spokenNames()) folded.push_back(VoiceMatch::fold(name));
                apps_->push_back(std::move(folded));
            }
        }
        return *apps_;
    }
    const FoldedNames& sites() {
        if (!sites_) {
            sites_.emplace();
            // One folded phrase per alias, at the alias's own position in context_.sites.
            for (const VoiceSiteAlias& alias : context_.sites) sites_->push_back({VoiceMatch::fold(alias.phrase)});
        }
        return *sites_;
    }

private:
    const VoiceContext& context_;
    std::optional<FoldedNames> apps_;
    std::optional<FoldedNames> sites_;
};

// Unlike aliasProposal, passes no address in the fourth field; the effect opens the app by its
// path.
ActionProposal appProposal(const VoiceAppTarget& app) {
    return ActionProposal{VoiceOpenAction::description().toolName, app.name, "Open " + app.name, std::nullopt,
                          VoiceEffect{VoiceEffect::Open{VoiceOpenTarget{VoiceOpenTarget::App{app.path}}}}};
}

ActionProposal aliasProposal(const VoiceSiteAlias& alias) {
    return ActionProposal{VoiceOpenAction::description().toolName, alias.phrase, "Open " + alias.phrase, alias.url,
                          VoiceEffect{VoiceEffect::Open{VoiceOpenTarget{VoiceOpenTarget::Url{alias.url}}}}};
}

// The outcome of one lookup: a proposal, a stop (ambiguous), or nothing found (go on).
struct Step {
    std::optional<ActionProposal> proposal;
    bool stop = false;
};

Step lookUpApps(std::string_view name, Candidates& candidates, const VoiceContext& context) {
    const Resolution resolution = resolve(name, candidates.apps());
    // Found gives the proposal and stops. Ambiguous stops with nothing. None goes on to the next
    // lookup.
    if (resolution.kind == Resolution::Kind::found) return {appProposal(context.apps[resolution.position]), true};
    return {std::nullopt, resolution.kind == Resolution::Kind::ambiguous};
}

Step lookUpSites(std::string_view name, Candidates& candidates, const VoiceContext& context) {
    const Resolution resolution = resolve(name, candidates.sites());
    if (resolution.kind == Resolution::Kind::found) return {aliasProposal(context.sites[resolution.position]), true};
    return {std::nullopt, resolution.kind == Resolution::Kind::ambiguous};
}

}  // namespace

// The first trigger takes the name straight after an open verb ("open safari"). The second takes
// it after a go verb and a preposition ("go to github").
const std::vector<VoiceTrigger>& VoiceOpenAction::triggers() {
    static const std::vector<VoiceTrigger> list{
        {{"open", "launch", "show", "abre", "abrir", "abreme", "lanza", "inicia", "ensename", "ensena", "muestrame",
          "muestra"},
         {},
         {},
         VoiceTrigger::Placement::afterVerb,
         "name"},
        {{"go", "navigate", "browse", "ve", "vete", "entra", "navega", "vuelve", "vuelvete", "volver", "regresa",
          "regresar"},
         {},
         {"to", "a", "al"},
         VoiceTrigger::Placement::afterVerbPreposition,
         "name"},
    };
    return list;
}

// Compared with the words after the marker joined by single spaces, so two-word names such as
// "google chrome" match.
const std::unordered_set<std::string_view>& VoiceOpenAction::browsers() {
    static const std::unordered_set<std::string_view> names{"chrome", "google chrome", "safari",         "firefox",
                                                            "arc",    "edge",          "microsoft edge", "brave",
                                                            "opera",  "vivaldi",       "browser",        "navegador"};
    return names;
}

std::optional<ActionProposal> VoiceOpenAction::propose(const VoiceArguments& arguments, const VoiceContext& context) {
    const std::string_view name = argumentText(arguments, "name");
    // A name that folds to nothing is refused before any candidates are worked out.
    if (VoiceMatch::fold(name).empty()) return std::nullopt;
    Candidates candidates(context);

    if (const std::optional<std::string> stripped = strippingBrowserQualifier(name)) {
        // Sites come first here, so "youtube in safari" opens the alias even when an app is named
        // "youtube". An ambiguous result ends the whole call with nothing rather than falling back
        // to the whole name.
        for (auto lookUp : {&lookUpSites, &lookUpApps}) {
            Step step = lookUp(*stripped, candidates, context);
            if (step.stop) return std::move(step.proposal);
        }
    }
    // The whole name, apps first: an installed app wins over an alias of the same name.
    for (auto lookUp : {&lookUpApps, &lookUpSites}) {
        Step step = lookUp(name, candidates, context);
        if (step.stop) return std::move(step.proposal);
    }
    // Last resort: a spoken address such as "example.com", which bareURL turns into an https
    // address.
    const std::optional<std::string> address = VoiceSiteAliases::bareURL(name);
    if (!address) return std::nullopt;
    // The label uses the name as spoken, not folded.
    const std::string spoken(name);
    return ActionProposal{description().toolName, spoken, "Open " + spoken, std::nullopt,
                          VoiceEffect{VoiceEffect::Open{VoiceOpenTarget{VoiceOpenTarget::Url{*address}}}}};
}

}  // namespace corvane
