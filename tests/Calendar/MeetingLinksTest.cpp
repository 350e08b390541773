#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Calendar/MeetingLinks.h"
#include "Foundation/Url.h"

namespace corvane {
namespace {

using Provider = MeetingLink::Provider;

// Passes the text as the third argument and leaves the other two absent.
std::optional<MeetingLink> inNotes(std::string_view notes) {
    return MeetingLinks::detect(std::nullopt, std::nullopt, notes);
}

MeetingLink link(Provider provider, std::string url) { return MeetingLink{provider, std::move(url)}; }

TEST(MeetingLinksTest, NothingWithoutTexts) {
    EXPECT_EQ(MeetingLinks::detect(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(MeetingLinks::detect("", "", ""), std::nullopt);
    EXPECT_EQ(MeetingLinks::detect("", std::nullopt, "Lunch with the team, no link"), std::nullopt);
}

TEST(MeetingLinksTest, AKnownProviderAnywhereWinsOverARoom) {
    EXPECT_EQ(MeetingLinks::detect("https://meet.example.org/standup", std::nullopt, "Dial in: https://zoom.us/j/42"),
              link(Provider::zoom, "https://zoom.us/j/42"));
    // The first known link of a text wins, and the location comes before the notes.
    EXPECT_EQ(inNotes("https://meet.google.com/abc-defg-hij or https://zoom.us/j/1"),
              link(Provider::googleMeet, "https://meet.google.com/abc-defg-hij"));
    // With the first text absent, the webex link in the second text beats the zoom link in the
    // third: text order is decided before anything else.
    EXPECT_EQ(MeetingLinks::detect(std::nullopt, "https://acme.webex.com/meet/ana", "https://zoom.us/j/1"),
              link(Provider::webex, "https://acme.webex.com/meet/ana"));
    EXPECT_EQ(MeetingLinks::detect("https://whereby.com/ana", "https://zoom.us/j/1", std::nullopt),
              link(Provider::whereby, "https://whereby.com/ana"));
    // Only without any known link does a room count, again the first in order.
    EXPECT_EQ(MeetingLinks::detect("https://docs.example.com/agenda", "https://video.example.net/x",
                                   "https://call.example.org/y"),
              link(Provider::unknown, "https://video.example.net/x"));
}

TEST(MeetingLinksTest, EveryKnownHostAndItsSubdomains) {
    struct Case {
        std::string url;
        Provider provider;
    };
    const Case cases[] = {
        {"https://zoom.us/j/1", Provider::zoom},
        {"https://us02web.zoom.us/j/1", Provider::zoom},
        {"https://meet.google.com/abc", Provider::googleMeet},
        {"https://teams.microsoft.com/l/meetup-join/x", Provider::teams},
        {"https://teams.live.com/meet/9", Provider::teams},
        {"https://webex.com/x", Provider::webex},
        {"https://acme.my.webex.com/x", Provider::webex},
        {"https://whereby.com/ana", Provider::whereby},
        {"https://around.co/r/ana", Provider::around},
        {"https://meet.jit.si/Standup", Provider::jitsi},
        {"https://8x8.vc/acme/standup", Provider::jitsi},
        {"https://bluejeans.com/123", Provider::blueJeans},
        {"https://discord.gg/abc", Provider::discord},
        {"https://discord.com/channels/1/2", Provider::discord},
        {"https://ZOOM.US/j/1", Provider::zoom},
        {"https://Meet.Google.Com/abc", Provider::googleMeet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Each URL sits after a prefix, so it must be found inside running text, and the returned
        // link keeps the URL's original case.
        EXPECT_EQ(inNotes("Join: " + c.url), link(c.provider, c.url));
    }
}

TEST(MeetingLinksTest, LookAlikeLinksNeverCountAsAKnownProvider) {
    struct Case {
        std::string url;
        std::optional<MeetingLink> found;
    };
    // Where the host is other.example or a longer domain, a room-shaped path such as /j/1 still
    // yields an unknown room, and a bare / path yields nothing. No row matches a provider by user
    // info, fragment, query, path, a longer name merely ending in the domain, or a percent-encoded
    // dot; an unparsable port yields nothing at all.
    const Case cases[] = {
        // The host is other.example; only the room rule can still take it.
        {"https://zoom.us@other.example/j/1", link(Provider::unknown, "https://zoom.us@other.example/j/1")},
        {"https://zoom.us:pw@other.example/", std::nullopt},
        {"https://other.example/#.zoom.us", std::nullopt},
        {"https://other.example?x=.zoom.us", std::nullopt},
        {"https://other.example/.zoom.us", std::nullopt},
        {"https://zoom.us.other.example/j/1", link(Provider::unknown, "https://zoom.us.other.example/j/1")},
        {"https://zoom.us.other.example/", std::nullopt},
        {"https://myzoom.us/", std::nullopt},
        {"https://notmeet.google.com/abc", std::nullopt},
        {"https://teams.microsoft.com.evil.example/l/x", std::nullopt},
        {"https://zoom.us%2Eother.example/", std::nullopt},
        {"https://zoom.us:99999x/j/1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(inNotes(c.url), c.found);
    }
}

TEST(MeetingLinksTest, CandidatesEndAtDelimitersAndLosePunctuation) {
    const std::string zoom = "https://zoom.us/j/7";
    // The same link is wrapped in a different delimiter or trailing punctuation each time: quotes,
    // brackets, line breaks, Unicode spaces and separators, and stray bytes. Detection must return
    // the bare link for each.
    const std::string texts[] = {
        "Join at " + zoom + ".",
        "Join at " + zoom + ", or dial in",
        "Join at " + zoom + ";",
        "<" + zoom + ">",
        "(" + zoom + ")",
        "[" + zoom + "]",
        "<a href=\"" + zoom + "\">Zoom</a>",
        "<a href='" + zoom + "'>Zoom</a>",
        zoom + "\nnext line",
        zoom + "\u00A0after a no-break space",
        zoom + "\u2028after a line separator",
        zoom + "\u0085after a next-line character",
        "\xFF\xFE" + zoom + " \xC0",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(inNotes(text), link(Provider::zoom, zoom));
    }
    // Only trailing punctuation is dropped: the ')' and '.' go, while the query stays with the
    // link.
    EXPECT_EQ(inNotes("(see https://zoom.us/j/7?pwd=x)."), link(Provider::zoom, "https://zoom.us/j/7?pwd=x"));
}

TEST(MeetingLinksTest, OnlyLowerCaseHttpsLinksCount) {
    EXPECT_EQ(inNotes("http://zoom.us/j/1"), std::nullopt);
    EXPECT_EQ(inNotes("HTTPS://zoom.us/j/1"), std::nullopt);
    EXPECT_EQ(inNotes("Https://zoom.us/j/1"), std::nullopt);
    EXPECT_EQ(inNotes("zoom.us/j/1"), std::nullopt);
    EXPECT_EQ(inNotes("https://"), std::nullopt);
    EXPECT_EQ(inNotes("https:///j/1"), std::nullopt);  // no host
    EXPECT_EQ(inNotes("https://zo\xFFom.us/j/1"), std::nullopt);
}

TEST(MeetingLinksTest, RoomsOfUnknownProviders) {
    struct Case {
        std::string url;
        bool room;
    };
    // A room needs either a first non-empty host label from room words such as meet, vc or join,
    // matched without case, or a path whose first non-empty segment is room, j or join, matched
    // without case, followed by another segment. A lone segment, a deeper one, a query or a root
    // path does not qualify.
    const Case cases[] = {
        {"https://meet.example.org", true},
        {"https://MEET.example.org/", true},
        {"https://meetings.acme.com/", true},
        {"https://vc.acme.com/", true},
        {"https://join.acme.com/", true},
        {"https://webconf.acme.com/", true},
        {"https://conference.acme.com/", true},
        {"https://.meet.acme.com/", true},  // an empty label is skipped
        {"https://meetup.example.org/", false},
        {"https://acme.meet.example.org/", false},
        {"https://example.org/room/abc", true},
        {"https://example.org/Room/abc", true},
        {"https://example.org/j/123", true},
        {"https://example.org//join//x", true},
        {"https://example.org/room", false},
        {"https://example.org/join", false},
        {"https://example.org/abc/room/x", false},
        {"https://example.org/", false},
        {"https://example.org", false},
        {"https://example.org?room=abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(inNotes(c.url), c.room ? std::optional(link(Provider::unknown, c.url)) : std::nullopt);
    }
    // A room found inside text gets the generic button title, and its sentences fall back to the
    // host.
    const std::optional<MeetingLink> room = inNotes("Standup: https://meet.example.org/standup");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->buttonTitle(), "Join");
    EXPECT_EQ(room->joinDescription(), "Join the call at meet.example.org");
    EXPECT_EQ(room->callSummary(), "call at meet.example.org");
}

TEST(MeetingLinksTest, ZoomAppLinks) {
    struct Case {
        std::string url;
        std::optional<std::string> app;
    };
    // The app link lower-cases the host and drops user info, port, fragment and every query item
    // except the first pwd, which is kept only when non-empty and matched case-sensitively. The
    // path must be j, any case, then a single number after percent-decoding, with an optional
    // trailing slash; letters, extra segments, other path words and a missing host give nullopt.
    // Non-ASCII meeting numbers that pass are percent-encoded in the result.
    const Case cases[] = {
        {"https://us02web.zoom.us/j/123456789?pwd=s3cr3t&uname=ana",
         "zoommtg://us02web.zoom.us/join?confno=123456789&pwd=s3cr3t"},
        {"https://zoom.us/j/123456789?pwd=", "zoommtg://zoom.us/join?confno=123456789"},
        {"https://zoom.us/j/123456789?pwd", "zoommtg://zoom.us/join?confno=123456789"},
        {"https://zoom.us/j/123456789?uname=ana", "zoommtg://zoom.us/join?confno=123456789"},
        {"https://zoom.us/j/123456789", "zoommtg://zoom.us/join?confno=123456789"},
        {"https://zoom.us/j/1?pwd=&pwd=later", "zoommtg://zoom.us/join?confno=1"},  // the first pwd counts
        {"https://zoom.us/j/1?PWD=x", "zoommtg://zoom.us/join?confno=1"},
        {"https://ACME.Zoom.US/J/1/", "zoommtg://acme.zoom.us/join?confno=1"},
        {"https://ana:pw@zoom.us:443/j/5#top", "zoommtg://zoom.us/join?confno=5"},
        {"https://zoom.us/j/%31%32", "zoommtg://zoom.us/join?confno=12"},
        {"https://zoom.us/j/\u0661\u0662", "zoommtg://zoom.us/join?confno=%D9%A1%D9%A2"},
        {"https://zoom.us/j/12a4", std::nullopt},
        {"https://zoom.us/my/room", std::nullopt},
        {"https://zoom.us/j/", std::nullopt},
        {"https://zoom.us/j/1/2", std::nullopt},
        {"https://zoom.us/w/123", std::nullopt},
        {"https:///j/1", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(MeetingLink::zoomAppURL(c.url), c.app);
    }
}

TEST(MeetingLinksTest, AZoomPasscodeCannotAddParametersToTheAppLink) {
    // Encoded &, = and # in the passcode stay encoded, so they decode to one pwd value instead of
    // splitting into extra items or a fragment.
    const std::optional<std::string> app = MeetingLink::zoomAppURL("https://zoom.us/j/1?pwd=a%26b%3Dc%23d");
    EXPECT_EQ(app, "zoommtg://zoom.us/join?confno=1&pwd=a%26b%3Dc%23d");
    ASSERT_TRUE(app);
    const std::optional<Url::Components> parts = Url::parse(*app);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->fragment, std::nullopt);
    ASSERT_TRUE(parts->query);
    const std::vector<Url::QueryItem> items = Url::queryItems(*parts->query);
    EXPECT_EQ(items, (std::vector<Url::QueryItem>{{"confno", "1"}, {"pwd", "a&b=c#d"}}));
    // A passcode written with bare delimiters in the link ends at them.
    EXPECT_EQ(MeetingLink::zoomAppURL("https://zoom.us/j/1?pwd=a&confno=666"), "zoommtg://zoom.us/join?confno=1&pwd=a");
    // Valid escapes, multi-byte ones included, are copied unchanged instead of being encoded
    // again.
    EXPECT_EQ(MeetingLink::zoomAppURL("https://zoom.us/j/1?pwd=a%20b%2Bc%E2%80%94"),
              "zoommtg://zoom.us/join?confno=1&pwd=a%20b%2Bc%E2%80%94");
}

TEST(MeetingLinksTest, TeamsAppLinks) {
    // teamsAppURL swaps https for msteams and keeps the rest as written, but only for a path of
    // lower-case /l/ with something after it; the /meet/ form, an upper-case L, a bare /l, no path
    // and non-link text give nullopt.
    EXPECT_EQ(MeetingLink::teamsAppURL("https://teams.microsoft.com/l/meetup-join/19%3ameeting_x%40thread.v2/0?"
                                       "context=%7b%22Tid%22%7d"),
              "msteams://teams.microsoft.com/l/meetup-join/19%3ameeting_x%40thread.v2/0?context=%7b%22Tid%22%7d");
    EXPECT_EQ(MeetingLink::teamsAppURL("https://teams.live.com/l/x"), "msteams://teams.live.com/l/x");
    EXPECT_EQ(MeetingLink::teamsAppURL("https://teams.microsoft.com/meet/123?p=x"), std::nullopt);
    EXPECT_EQ(MeetingLink::teamsAppURL("https://teams.microsoft.com/L/x"), std::nullopt);
    EXPECT_EQ(MeetingLink::teamsAppURL("https://teams.microsoft.com/l"), std::nullopt);
    EXPECT_EQ(MeetingLink::teamsAppURL("https://teams.microsoft.com"), std::nullopt);
    EXPECT_EQ(MeetingLink::teamsAppURL("teams link"), std::nullopt);
    // Detection still tags such a link as teams; only its app link is missing.
    const std::optional<MeetingLink> found = inNotes("https://teams.microsoft.com/meet/123");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->provider, Provider::teams);
    EXPECT_EQ(found->appURL(), std::nullopt);
}

// Appends whole copies of unit until there are at least size bytes, so the result can overshoot by
// less than one unit, which the reserve covers.
std::string repeated(std::string_view unit, std::size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    return out;
}

TEST(MeetingLinksTest, LongHostileNotesEndAsTheRulesSay) {
    // 30 KB of HTML with many links, the meeting link near the end.
    std::string html = "<html><body>";
    // Adds paragraphs until the HTML passes 30 KB, each with a quoted and a bracketed link to no
    // meeting, so detection must pass over hundreds of candidates.
    for (int i = 0; html.size() < 30 * 1024; ++i) {
        html += "<p><a href=\"https://docs.example.com/page/" + std::to_string(i) +
                "\">doc</a>, see (https://wiki.example.com/" + std::to_string(i) + ").</p>\n";
    }
    html += "<a href=\"https://acme.zoom.us/j/987654321?pwd=abc\">Join</a></body></html>";
    EXPECT_EQ(inNotes(html), link(Provider::zoom, "https://acme.zoom.us/j/987654321?pwd=abc"));

    // A megabyte of "https://" with no delimiter is one candidate, which is no meeting link.
    EXPECT_EQ(inNotes(repeated("https://", 1024 * 1024)), std::nullopt);
    // A host of a million letters, or a run of https:/ missing its second slash, gives nothing
    // either.
    EXPECT_EQ(inNotes("https://" + repeated("a", 1024 * 1024)), std::nullopt);
    EXPECT_EQ(inNotes(repeated("https:/", 1024 * 1024)), std::nullopt);
    // ...and does not hide a link in a later text.
    EXPECT_EQ(MeetingLinks::detect(repeated("https://", 1024 * 1024), std::nullopt, "https://zoom.us/j/3"),
              link(Provider::zoom, "https://zoom.us/j/3"));
    // Invalid UTF-8 throughout.
    EXPECT_EQ(inNotes(repeated("\xF0\x9F\x98", 64 * 1024) + " https://meet.google.com/x " + repeated("\xC3", 1000)),
              link(Provider::googleMeet, "https://meet.google.com/x"));
}

}  // namespace
}  // namespace corvane
