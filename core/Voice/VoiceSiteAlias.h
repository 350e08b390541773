// A spoken phrase and the address it opens ("gmail", "downloads"): built in, or from the user's
// sites file.
#pragma once

#include <string>

namespace corvane {

struct VoiceSiteAlias {
    std::string phrase;  // what the user says, as written
    std::string url;     // the address it opens, already accepted by VoiceSiteAliases::normalized

    bool operator==(const VoiceSiteAlias&) const = default;

    const std::string& id() const { return phrase; }
};

}  // namespace corvane
