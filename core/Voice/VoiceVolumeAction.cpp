/*
 * Turns the captured "level" argument into a target volume percentage and a SetVolume effect.
 * propose picks one reading: a step when the level holds "by" (delta), otherwise an absolute value
 * (percentage), falling back to a nudge of kStep (relative). delta and relative start from the
 * context's current level and give nothing without it; percentage needs no context. Every
 * comparison is on folded words, so the Spanish tables hold unaccented forms.
 */
#include "Voice/VoiceVolumeAction.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Foundation/Numeric.h"
#include "Foundation/TextUtf8.h"
#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceMatch.h"

namespace corvane {

namespace {

// The size of a nudge in percentage points, used only by relative.
constexpr std::int64_t kStep = 10;

// percentage looks a word up here before reading digits, so "mute" or "tope" decides the level
// even if a number follows later.
const std::unordered_map<std::string_view, std::int64_t>& levelWords() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"zero", 0},   {"off", 0},  {"mute", 0},     {"muted", 0},  {"half", 50},    {"max", 100},  {"maximum", 100},
        {"full", 100}, {"cero", 0}, {"silencio", 0}, {"mitad", 50}, {"maximo", 100}, {"tope", 100},
    };
    return table;
}

// Direction words relative scans the level for when the verb decides nothing; the first word found
// in either set wins.
const VoiceVolumeAction::WordSet& louderWords() {
    static const VoiceVolumeAction::WordSet words{"up", "louder", "higher", "mas"};
    return words;
}

const VoiceVolumeAction::WordSet& quieterWords() {
    static const VoiceVolumeAction::WordSet words{"down", "quieter", "lower", "softer", "menos"};
    return words;
}

// Folding before splitting lets accented speech match the unaccented keys of the tables above.
std::vector<std::string> wordsOf(std::string_view text) { return VoiceMatch::words(VoiceMatch::fold(text)); }

// The ASCII digits a word begins with; empty when it begins with none.
std::string_view leadingDigits(std::string_view word) {
    std::size_t end = 0;
    while (end < word.size() && Text::isAsciiDigit(word[end])) ++end;
    return word.substr(0, end);
}

// The level moved by a step (of any size) and kept within 0 to 100.
std::int64_t moved(std::int64_t level, std::int64_t step, bool up) {
    // A step of 100 or more goes straight to an end before any sum is formed, so a huge spoken
    // step cannot overflow level + step. Example: level 30, up 20 gives 50; down 40 clamps to 0.
    if (step >= 100) return up ? 100 : 0;
    return std::clamp<std::int64_t>(up ? level + step : level - step, 0, 100);
}

}  // namespace

// The first trigger reports what follows the object ("set the volume to 40" gives "to 40"); the
// second reports the verb itself, so "raise the volume" gives level "raise", which relative
// settles through the verb.
const std::vector<VoiceTrigger>& VoiceVolumeAction::triggers() {
    static const std::vector<std::string> objects{"volume", "sound", "audio", "music", "volumen", "sonido", "musica"};
    static const std::vector<VoiceTrigger> list{
        {{"set",   "change", "put",   "turn",  "make",   "drop",     "raise",    "push",
          "bump",  "lower",  "bring", "crank", "adjust", "increase", "decrease", "reduce",
          "boost", "sube",   "baja",  "pon",   "ajusta", "cambia",   "aumenta",  "disminuye"},
         objects,
         {},
         VoiceTrigger::Placement::afterObject,
         "level"},
        {{"raise", "lower", "increase", "decrease", "boost", "sube", "baja", "aumenta", "disminuye"},
         objects,
         {},
         VoiceTrigger::Placement::theVerb,
         "level"},
    };
    return list;
}

const VoiceVolumeAction::WordSet& VoiceVolumeAction::increasing() {
    static const WordSet words{"increase", "raise", "boost", "bump", "push", "crank", "sube", "subir", "aumenta"};
    return words;
}

const VoiceVolumeAction::WordSet& VoiceVolumeAction::decreasing() {
    static const WordSet words{"decrease", "lower", "drop", "reduce", "quieten", "baja", "bajar", "disminuye"};
    return words;
}

std::optional<std::int64_t> VoiceVolumeAction::currentLevel(const VoiceContext& context) {
    if (!context.volume) return std::nullopt;
    // A volume that is NaN or infinite counts as 0. Example: 0.456 becomes 45.6, rounded to 46.
    const double fraction = std::isfinite(*context.volume) ? std::clamp(*context.volume, 0.0, 1.0) : 0.0;
    return Numeric::roundedHalfAwayFromZero(fraction * 100).value_or(0);
}

std::optional<std::int64_t> VoiceVolumeAction::percentage(std::string_view level) {
    for (const std::string& word : wordsOf(level)) {
        if (auto found = levelWords().find(word); found != levelWords().end()) return found->second;
        const std::string_view digits = leadingDigits(word);
        if (digits.empty()) continue;
        const std::string_view rest = std::string_view(word).substr(digits.size());
        // A digit word followed by anything other than "percent" or "pc" is passed over: "40db" is
        // skipped, while "40" and "40pc" give 40.
        if (!rest.empty() && rest != "percent" && rest != "pc") continue;
        const std::optional<std::int64_t> number = VoiceMatch::asciiNumber(digits);
        if (!number) continue;  // too large to read
        // A number above 100 ends the search with nothing instead of trying later words.
        if (*number > 100) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

std::optional<std::int64_t> VoiceVolumeAction::delta(std::string_view level, std::string_view verb,
                                                     const VoiceContext& context) {
    const std::optional<std::int64_t> current = currentLevel(context);
    if (!current) return std::nullopt;
    const std::vector<std::string> words = wordsOf(level);
    std::optional<std::int64_t> step;
    for (const std::string& word : words) {
        // Words that do not start with a positive number are skipped. Example: "up by 20" takes 20
        // from the third word.
        const std::optional<std::int64_t> number = VoiceMatch::asciiNumber(leadingDigits(word));
        if (number && *number > 0) {
            step = number;
            break;
        }
    }
    if (!step) return std::nullopt;
    const std::string foldedVerb = VoiceMatch::fold(verb);
    const auto has = [&](std::string_view wanted) {
        return std::find(words.begin(), words.end(), wanted) != words.end();
    };
    // The verb is checked before the words "down" and "up", and a decreasing verb before an
    // increasing one, so "lower it up by 10" goes down.
    if (decreasing().contains(foldedVerb)) return moved(*current, *step, false);
    if (increasing().contains(foldedVerb)) return moved(*current, *step, true);
    if (has("down")) return moved(*current, *step, false);
    if (has("up")) return moved(*current, *step, true);
    return std::nullopt;
}

std::optional<std::int64_t> VoiceVolumeAction::relative(std::string_view level, std::string_view verb,
                                                        const VoiceContext& context) {
    const std::optional<std::int64_t> current = currentLevel(context);
    if (!current) return std::nullopt;
    const std::string foldedVerb = VoiceMatch::fold(verb);
    // As in delta, the verb wins; only then is the first direction word in the level's order used.
    if (increasing().contains(foldedVerb)) return moved(*current, kStep, true);
    if (decreasing().contains(foldedVerb)) return moved(*current, kStep, false);
    for (const std::string& word : wordsOf(level)) {
        if (louderWords().contains(word)) return moved(*current, kStep, true);
        if (quieterWords().contains(word)) return moved(*current, kStep, false);
    }
    return std::nullopt;
}

std::optional<ActionProposal> VoiceVolumeAction::propose(const VoiceArguments& arguments, const VoiceContext& context) {
    const auto level = arguments.find("level");
    if (level == arguments.end()) return std::nullopt;
    const std::string_view verb = argumentText(arguments, VoiceGrammar::matchedVerbKey);
    std::optional<std::int64_t> target;
    const std::vector<std::string> words = wordsOf(level->second);
    // With "by" the step reading is the only one tried: if delta fails, no absolute or nudge
    // reading follows.
    if (std::find(words.begin(), words.end(), "by") != words.end()) {
        target = delta(level->second, verb, context);
    } else {
        target = percentage(level->second);
        if (!target) target = relative(level->second, verb, context);
    }
    if (!target) return std::nullopt;
    // Example: a target of 40 gives the text "40%" and an effect of 0.4.
    const std::string percent = std::to_string(*target) + "%";
    return ActionProposal{description().toolName, percent, "Set the volume to " + percent, std::nullopt,
                          VoiceEffect{VoiceEffect::SetVolume{static_cast<double>(*target) / 100}}};
}

}  // namespace corvane
