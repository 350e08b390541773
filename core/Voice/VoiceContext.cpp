/*
 * Lists an installed app's names for spoken matching; with no aliases, only its display name
 * remains.
 */
#include "Voice/VoiceContext.h"

namespace corvane {

std::vector<std::string> VoiceAppTarget::spokenNames() const {
    std::vector<std::string> names{name};
    names.insert(names.end(), aliases.begin(), aliases.end());
    return names;
}

}  // namespace corvane
