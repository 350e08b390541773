// Finds the video-call link in a calendar event's URL field, location and notes: a link to a
// known meeting provider anywhere in the event first, and only when there is none, a link that
// merely looks like a meeting room.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Calendar/MeetingLink.h"

namespace corvane::MeetingLinks {

// The event's link from its URL field (as text), location and notes; absent or empty texts are
// skipped. Only "https://" links count; hosts are compared in lower case, and only the host of
// the link's authority (after any user information, before any port, path, query or fragment)
// names its provider.
std::optional<MeetingLink> detect(std::optional<std::string_view> url, std::optional<std::string_view> location,
                                  std::optional<std::string_view> notes);

}  // namespace corvane::MeetingLinks
