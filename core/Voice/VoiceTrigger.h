// One spoken pattern of a voice action: the verbs that start the command, the object and
// preposition words around its argument, where the argument sits, and the name it is reported
// under. Every word is stored folded (VoiceMatch::fold), so Spanish words carry no accents.
#pragma once

#include <string>
#include <vector>

namespace corvane {

struct VoiceTrigger {
    // Where the argument sits; VoiceGrammar::capture gives the exact rule of each.
    enum class Placement {
        afterPreposition,      // after the first preposition that follows the first object after the verb
        betweenVerbAndObject,  // between the verb and the first object after it
        afterVerb,             // every word after the verb
        afterVerbPreposition,  // after a preposition right after the verb ("back" or "again" may come between)
        theVerb,               // the verb itself, provided an object word follows it
        afterObject,           // after the first object after the verb
    };

    std::vector<std::string> verbs;         // the first of them in the transcript anchors the match
    std::vector<std::string> objects;       // must follow the verb for the placements that need one
    std::vector<std::string> prepositions;  // for the placements that need one
    Placement placement = Placement::afterVerb;
    std::string argument;  // the name the captured words are reported under

    bool operator==(const VoiceTrigger&) const = default;
};

}  // namespace corvane
