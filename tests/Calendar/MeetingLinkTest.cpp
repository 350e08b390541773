/*
 * Checks the MeetingLink value, a Provider paired with the link text. A table ties each provider,
 * in allProviders order, to its raw string, display name, short name and button title, with
 * unknown having no names. The other tests cover the sentences built from the provider's name or,
 * for unknown, from the link's host; the app-scheme links offered only for zoom and teams; and
 * equality and hashing over both fields.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Calendar/MeetingLink.h"

namespace corvane {
namespace {

using Provider = MeetingLink::Provider;

TEST(MeetingLinkTest, ProvidersWithRawValuesAndNames) {
    struct Row {
        Provider provider;
        std::string rawValue;
        std::optional<std::string> displayName, shortName, buttonTitle;
    };
    const Row rows[] = {
        {Provider::zoom, "zoom", "Zoom", "Zoom", "Join Zoom"},
        {Provider::googleMeet, "googleMeet", "Google Meet", "Meet", "Join Meet"},
        {Provider::teams, "teams", "Microsoft Teams", "Teams", "Join Teams"},
        {Provider::webex, "webex", "Webex", "Webex", "Join Webex"},
        {Provider::whereby, "whereby", "Whereby", "Whereby", "Join Whereby"},
        {Provider::around, "around", "Around", "Around", "Join Around"},
        {Provider::jitsi, "jitsi", "Jitsi Meet", "Jitsi", "Join Jitsi"},
        {Provider::blueJeans, "blueJeans", "BlueJeans", "BlueJeans", "Join BlueJeans"},
        {Provider::discord, "discord", "Discord", "Discord", "Join Discord"},
        {Provider::unknown, "unknown", std::nullopt, std::nullopt, "Join"},
    };
    // The table must list every provider in allProviders order, so adding a provider fails here
    // until it gets a row.
    ASSERT_EQ(std::size(rows), MeetingLink::allProviders.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(MeetingLink::allProviders[i], row.provider);
        EXPECT_EQ(toString(row.provider), row.rawValue);
        EXPECT_EQ(fromString<Provider>(row.rawValue), row.provider);
        EXPECT_EQ(displayName(row.provider), row.displayName);
        EXPECT_EQ(shortName(row.provider), row.shortName);
        // The link text plays no part in the button title, so one placeholder link serves every
        // row.
        EXPECT_EQ((MeetingLink{row.provider, "https://example.com/x"}.buttonTitle()), row.buttonTitle);
    }
    // fromString accepts only the exact raw values; other casing, other spellings, empty text and
    // trailing spaces give nullopt.
    for (const std::string other : {"Zoom", "google-meet", "", "unknown "}) {
        EXPECT_EQ(fromString<Provider>(other), std::nullopt);
    }
}

TEST(MeetingLinkTest, TextsOfAKnownProviderNameIt) {
    const MeetingLink teams{Provider::teams, "https://teams.microsoft.com/l/meetup-join/abc"};
    EXPECT_EQ(teams.joinDescription(), "Join the Microsoft Teams call");
    EXPECT_EQ(teams.callSummary(), "Microsoft Teams call");
    const MeetingLink meet{Provider::googleMeet, "https://meet.google.com/abc-defg-hij"};
    EXPECT_EQ(meet.callSummary(), "Google Meet call");
    EXPECT_EQ(meet.joinDescription(), "Join the Google Meet call");
}

TEST(MeetingLinkTest, TextsOfAnUnknownProviderNameTheHost) {
    // For unknown the host is taken without user info or port and keeps its case, so
    // Meet.Example.org appears as written.
    const MeetingLink room{Provider::unknown, "https://ana@Meet.Example.org:8443/room/abc?x=1"};
    EXPECT_EQ(room.buttonTitle(), "Join");
    EXPECT_EQ(room.joinDescription(), "Join the call at Meet.Example.org");
    EXPECT_EQ(room.callSummary(), "call at Meet.Example.org");
    // Without a host, the whole link stands for it.
    const MeetingLink hostless{Provider::unknown, "https:///room/abc"};
    // With an empty host, the full link text is used in its place.
    EXPECT_EQ(hostless.joinDescription(), "Join the call at https:///room/abc");
    EXPECT_EQ(hostless.callSummary(), "call at https:///room/abc");
}

TEST(MeetingLinkTest, AppLinksOnlyForZoomAndTeams) {
    EXPECT_EQ((MeetingLink{Provider::zoom, "https://us02web.zoom.us/j/123456789?pwd=abc"}.appURL()),
              "zoommtg://us02web.zoom.us/join?confno=123456789&pwd=abc");
    EXPECT_EQ((MeetingLink{Provider::teams, "https://teams.microsoft.com/l/meetup-join/19%3a1?ctx=2"}.appURL()),
              "msteams://teams.microsoft.com/l/meetup-join/19%3a1?ctx=2");
    // A teams link without the /l/ path form gets no app link, and neither do webex or unknown
    // links.
    EXPECT_EQ((MeetingLink{Provider::teams, "https://teams.microsoft.com/meet/123"}.appURL()), std::nullopt);
    EXPECT_EQ((MeetingLink{Provider::webex, "https://acme.webex.com/j/123"}.appURL()), std::nullopt);
    EXPECT_EQ((MeetingLink{Provider::unknown, "https://other.example/j/123"}.appURL()), std::nullopt);
}

TEST(MeetingLinkTest, EqualityAndHashCoverProviderAndLink) {
    const MeetingLink a{Provider::zoom, "https://zoom.us/j/1"};
    const MeetingLink b{Provider::unknown, "https://zoom.us/j/1"};
    const MeetingLink c{Provider::zoom, "https://zoom.us/j/2"};
    EXPECT_EQ(a, (MeetingLink{Provider::zoom, "https://zoom.us/j/1"}));
    // The same link under another provider, or the same provider with another link, is unequal and
    // is expected to hash differently.
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    const std::hash<MeetingLink> hash;
    EXPECT_EQ(hash(a), hash(MeetingLink{Provider::zoom, "https://zoom.us/j/1"}));
    EXPECT_NE(hash(a), hash(b));
    EXPECT_NE(hash(a), hash(c));
}

}  // namespace
}  // namespace corvane
