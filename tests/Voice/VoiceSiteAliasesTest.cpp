#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Text.h"
#include "Foundation/Url.h"
#include "Voice/VoiceSiteAliases.h"

namespace corvane {
namespace {

using Aliases = std::vector<VoiceSiteAlias>;

const std::optional<std::string> kHome = "/home/ana";

TEST(VoiceSiteAliasesTest, FortyFourBuiltInAliasesInOrder) {
    const Aliases& aliases = VoiceSiteAliases::defaults();
    // Entries are checked by index, so inserting a built-in alias shifts every later expectation
    // in this test.
    ASSERT_EQ(aliases.size(), 44u);
    EXPECT_EQ(aliases.front(), (VoiceSiteAlias{"youtube", "https://www.youtube.com"}));
    EXPECT_EQ(aliases[2].url, aliases[1].url);    // "my email" is Gmail
    EXPECT_EQ(aliases[5].url, aliases[4].url);    // "drive" is Google Drive
    EXPECT_EQ(aliases[9].url, aliases[8].url);    // "maps" is Google Maps
    EXPECT_EQ(aliases[14].url, aliases[13].url);  // "x" is "twitter"
    EXPECT_EQ(aliases[14].phrase, "x");
    EXPECT_EQ(aliases[26], (VoiceSiteAlias{"downloads", "file://~/Downloads"}));
    EXPECT_EQ(aliases[32], (VoiceSiteAlias{"home folder", "file://~"}));
    EXPECT_EQ(aliases[33], (VoiceSiteAlias{"applications", "file:///Applications"}));
    EXPECT_EQ(aliases[35], (VoiceSiteAlias{"settings", "x-apple.systempreferences:"}));
    EXPECT_EQ(aliases[42],
              (VoiceSiteAlias{"battery settings", "x-apple.systempreferences:com.apple.Battery-Settings.extension"}));
    EXPECT_EQ(aliases[43].phrase, "the app store");
    EXPECT_TRUE(aliases[43].url.starts_with("macappstore://"));
    EXPECT_TRUE(aliases[43].url.ends_with("/us/genre/mac/id39"));
    // The first 26 entries are web services. Each parses strictly as https with a non-empty host
    // and an empty path, and passes normalisation unchanged. Entry 26 is the first file address,
    // which is why the loop stops there.
    for (std::size_t i = 0; i < 26; ++i) {
        SCOPED_TRACE(aliases[i].phrase);
        // A web service's own address: its host and nothing after it.
        const auto parts = Url::parseStrictly(aliases[i].url);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->scheme, "https");
        EXPECT_FALSE(parts->authority->host.empty());
        EXPECT_EQ(parts->path, "");
        EXPECT_EQ(VoiceSiteAliases::normalized(aliases[i].url, kHome), aliases[i].url);
    }
    // Every built-in phrase is lowercase, and merging one alias with no user entries gives it back
    // unchanged.
    for (const VoiceSiteAlias& alias : aliases) {
        SCOPED_TRACE(alias.phrase);
        EXPECT_EQ(Text::lowercased(alias.phrase), alias.phrase);
        EXPECT_EQ(VoiceSiteAliases::merged({}, {alias}), Aliases{alias});
    }
}

TEST(VoiceSiteAliasesTest, TemplateIsFourteenCommentLines) {
    const std::string& text = VoiceSiteAliases::templateText();
    // Text::lines splits at each line feed, so the template's final line feed produces the empty
    // fifteenth element checked next.
    std::vector<std::string> lines = Text::lines(text);
    ASSERT_EQ(lines.size(), 15u);  // the last line feed leaves an empty last line
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    EXPECT_EQ(lines[0], "# Corvane \u2014 phrases that mean a web address.");
    EXPECT_EQ(lines[2], "#   phrase = url");
    EXPECT_EQ(lines[4], "# One per line. Anything after a # is a comment. The phrase is what you");
    EXPECT_EQ(lines[5], "# SAY, so write it the way you would say it \u2014 case and punctuation are");
    EXPECT_EQ(lines[7], "# an installed app of the same name still wins over both.");
    EXPECT_EQ(lines[9], "# This is the file for the things nobody could ship for you:");
    // Rows 11 to 13 are commented examples set in columns. Four prefix characters plus a
    // 17-character phrase put " = " at offset 21 and the address at offset 24.
    for (std::size_t i = 11; i < 14; ++i) {
        SCOPED_TRACE(lines[i]);
        // "#", three spaces, the phrase padded to 17 characters, " = ", an https address.
        EXPECT_TRUE(lines[i].starts_with("#   "));
        EXPECT_EQ(lines[i].substr(21, 3), " = ");
        EXPECT_TRUE(lines[i].substr(24).starts_with("https://"));
    }
    EXPECT_TRUE(lines[11].starts_with("#   my gmail settings = https://"));
    EXPECT_TRUE(lines[11].ends_with("/mail/u/0/#settings/general"));
    EXPECT_TRUE(lines[12].starts_with("#   the standup doc   = https://"));
    EXPECT_TRUE(lines[12].ends_with("/document/d/\u2026"));
    EXPECT_TRUE(lines[13].starts_with("#   our dashboard     = https://"));
    EXPECT_TRUE(lines[13].ends_with("/d/abc/overview"));
    // Every template line starts with #, so parsing the template yields no aliases.
    EXPECT_EQ(VoiceSiteAliases::parse(text, kHome), Aliases{});
}

TEST(VoiceSiteAliasesTest, ParseLines) {
    // A # starts a comment at the start of a line (after indentation or a byte-order mark) or
    // after a space, tab or no-break space. A # right after other address characters stays in the
    // address. Lines break at LF, CRLF, CR and U+2028, and parse keeps duplicate phrases.
    const struct {
        const char* name;
        std::string text;
        Aliases aliases;
    } cases[] = {
        {"bare host", "work = example.org", {{"work", "https://example.org"}}},
        {"home folder", "notes = file://~/Notes", {{"notes", "file:///home/ana/Notes"}}},
        {"home folder alone", "home = file://~", {{"home", "file:///home/ana"}}},
        {"phrase kept as written",
         "  My  Mail\t=\thttps://mail.example.com/inbox  ",
         {{"My  Mail", "https://mail.example.com/inbox"}}},
        {"ftp is refused", "old = ftp://files.example.org", {}},
        {"space inside the address", "doc = https://example.org/my doc", {}},
        {"no equals sign", "just words", {}},
        {"empty phrase", " = https://example.org", {}},
        {"empty address", "work = ", {}},
        {"hash after the equals sign stays",
         "mail = https://mail.example.com/#inbox",
         {{"mail", "https://mail.example.com/#inbox"}}},
        {"indented comment", "  # note = https://example.org", {}},
        {"comment after white space", "work = https://example.org/x # my note", {{"work", "https://example.org/x"}}},
        {"comment after a tab", "work = https://example.org/x\t# my note", {{"work", "https://example.org/x"}}},
        {"comment after a no-break space",
         "work = https://example.org/x\u00A0# my note",
         {{"work", "https://example.org/x"}}},
        {"comment in place of the address", "work = # later", {}},
        {"hash inside a phrase", "c# docs = https://learn.example.com", {{"c# docs", "https://learn.example.com"}}},
        {"second equals sign belongs to the address",
         "q = https://example.org/?a=b",
         {{"q", "https://example.org/?a=b"}}},
        {"CRLF lines",
         "a = a.example.org\r\nb = b.example.org\r\n",
         {{"a", "https://a.example.org"}, {"b", "https://b.example.org"}}},
        {"old Mac and Unicode line breaks",
         "a = a.example.org\rb = b.example.org\u2028c = c.example.org",
         {{"a", "https://a.example.org"}, {"b", "https://b.example.org"}, {"c", "https://c.example.org"}}},
        {"byte-order mark", "\xEF\xBB\xBFwork = example.org", {{"work", "https://example.org"}}},
        {"byte-order mark before a comment", "\xEF\xBB\xBF# a = example.org", {}},
        {"duplicate phrases are all kept",
         "a = one.example\na = two.example",
         {{"a", "https://one.example"}, {"a", "https://two.example"}}},
        {"control character in the address", "a = https://example.org/\x01", {}},
        {"control character in the phrase", "a\x01 = example.org", {{"a\x01", "https://example.org"}}},
        {"bad percent escape", "a = https://example.org/%zz", {}},
        {"good percent escape", "a = https://example.org/My%20Doc", {{"a", "https://example.org/My%20Doc"}}},
        {"bare host and port reads as a scheme", "dev = localhost:3000", {}},
        {"dotted host and port reads as a scheme", "dev = example.org:8080", {}},
        {"port after a scheme", "dev = http://localhost:3000/", {{"dev", "http://localhost:3000/"}}},
        {"unknown scheme", "x = javascript:alert(1)", {}},
        {"settings address",
         "s = x-apple.systempreferences:com.apple.Sound-Settings.extension",
         {{"s", "x-apple.systempreferences:com.apple.Sound-Settings.extension"}}},
        {"scheme in capitals", "s = HTTPS://Example.org", {{"s", "HTTPS://Example.org"}}},
        {"web address without a host", "s = https:///path", {}},
        {"invalid UTF-8 address", "s = https://example.org/\xFF", {}},
        {"invalid UTF-8 phrase", "caf\xC3 = example.org", {{"caf\uFFFD", "https://example.org"}}},
        {"non-ASCII host", "s = bücher.de", {}},
    };
    // An address is refused for ftp or an unknown scheme, a space, a control byte, invalid UTF-8,
    // a bad percent escape, a non-ASCII host, or a web scheme without a host. A host with a port
    // but no scheme is refused too, because it reads as a scheme named after the host.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceSiteAliases::parse(c.text, kHome), c.aliases);
    }
}

TEST(VoiceSiteAliasesTest, VeryLongLinesAndFiles) {
    // A 100,000-character path and a 2000-line file are accepted whole, in file order. A line of
    // only # is a comment and a line of only = has an empty phrase, so both yield nothing.
    const std::string path(100'000, 'a');
    EXPECT_EQ(VoiceSiteAliases::parse("long = https://example.org/" + path, kHome),
              (Aliases{{"long", "https://example.org/" + path}}));
    std::string file;
    for (int i = 0; i < 2000; ++i) file += "site" + std::to_string(i) + " = s" + std::to_string(i) + ".example.org\n";
    const Aliases aliases = VoiceSiteAliases::parse(file, kHome);
    ASSERT_EQ(aliases.size(), 2000u);
    EXPECT_EQ(aliases.back(), (VoiceSiteAlias{"site1999", "https://s1999.example.org"}));
    EXPECT_EQ(VoiceSiteAliases::parse(std::string(100'000, '#'), kHome), Aliases{});
    EXPECT_EQ(VoiceSiteAliases::parse(std::string(100'000, '='), kHome), Aliases{});
}

TEST(VoiceSiteAliasesTest, Normalized) {
    const struct {
        std::string address;
        std::optional<std::string> home;
        std::optional<std::string> url;
    } cases[] = {
        {"example.org", kHome, "https://example.org"},
        {" \texample.org/path?q=1#top\t ", kHome, "https://example.org/path?q=1#top"},
        {"http://example.org", kHome, "http://example.org"},
        {"file://~/Downloads", kHome, "file:///home/ana/Downloads"},
        {"file://~", "/home/ana/", "file:///home/ana"},
        {"file://~/x", "/", "file:///x"},
        {"file://~", "/", "file:///"},
        {"file://~/Notes", "/home/ana b#1?%", "file:///home/ana%20b%231%3F%25/Notes"},
        {"file://~/Notes", "/home/zoë", "file:///home/zo%C3%AB/Notes"},
        {"file://~/Notes", std::nullopt, std::nullopt},
        {"file://~/Notes", "relative/home", std::nullopt},
        {"file://~ana/x", kHome, "file://~ana/x"},
        {"https://example.org/?u=file://~/x", kHome, "https://example.org/?u=file://~/x"},
        {"file:///Applications", kHome, "file:///Applications"},
        {"macappstore://apps.apple.com/us/app/id1", kHome, "macappstore://apps.apple.com/us/app/id1"},
        {"x-apple.systempreferences:", kHome, "x-apple.systempreferences:"},
        {"", kHome, std::nullopt},
        {" \t", kHome, std::nullopt},
        {"exa mple.org", kHome, std::nullopt},
        {"ftp://example.org", kHome, std::nullopt},
        {"mailto:ana@example.org", kHome, std::nullopt},
        {"https://", kHome, std::nullopt},
        {"https:example.org", kHome, std::nullopt},
        {"localhost:3000", kHome, std::nullopt},
        {"https://example.org:99999/", kHome, "https://example.org:99999/"},
        {"https://example.org:port/", kHome, std::nullopt},
        {"https://example.org/%", kHome, std::nullopt},
        {"https://example.org/a%2", kHome, std::nullopt},
        {"1password.example.org", kHome, "https://1password.example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(VoiceSiteAliases::normalized(c.address, c.home), c.url);
    }
}

TEST(VoiceSiteAliasesTest, BareURL) {
    const struct {
        std::string text;
        std::optional<std::string> url;
    } cases[] = {
        {"github.com", "https://github.com"},
        {" news.ycombinator.com\t", "https://news.ycombinator.com"},
        {"example.co.uk/path", std::nullopt},  // the last piece is "uk/path"
        {"example.org.", "https://example.org."},
        {"HTTP://Example.org/x", "HTTP://Example.org/x"},
        {"https://example.org", "https://example.org"},
        {"example.c0m", std::nullopt},
        {"example.c", std::nullopt},
        {"example", std::nullopt},
        {".com", std::nullopt},
        {"github com", std::nullopt},
        {"git hub.com", std::nullopt},
        {"https://exa mple.org", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
        {"localhost:3000.com", std::nullopt},
        {"ana@example.org", "https://ana@example.org"},
        // Only web addresses: a file, settings or store address is never opened on its own.
        {"file:///Users/ana/Downloads/run.command", std::nullopt},
        {"file://~/Downloads/run.command", std::nullopt},
        {"x-apple.systempreferences:com.apple.Displays-Settings.extension", std::nullopt},
        {"macappstore://apps.apple.com/us/genre/mac/id39.app", std::nullopt},
        {"javascript:alert(document.cookie)", std::nullopt},
        {"bücher.de", std::nullopt},
    };
    // Any space, a non-ASCII host or a non-web scheme gives nullopt. Text before an @ is kept in
    // the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoiceSiteAliases::bareURL(c.text), c.url);
    }
}

// User phrases replace built-in ones compared without case or punctuation, so "YouTube" replaces
// entry 0 and "Hacker-News" replaces entry 24 in place, keeping the user's spelling and URL. A
// phrase with no words, such as "?!", is dropped, and new phrases are appended after the built-in
// ones.
TEST(VoiceSiteAliasesTest, MergedKeepsPositionsAndTheLastAlias) {
    const Aliases& builtIn = VoiceSiteAliases::defaults();
    const VoiceSiteAlias mine{"YouTube", "https://music.example.com"};
    Aliases merged = VoiceSiteAliases::merged({mine}, builtIn);
    ASSERT_EQ(merged.size(), 44u);
    EXPECT_EQ(merged.front(), mine);

    merged = VoiceSiteAliases::merged({{"Hacker-News", "https://hn.example.com"}}, builtIn);
    ASSERT_EQ(merged.size(), 44u);
    EXPECT_EQ(merged[24], (VoiceSiteAlias{"Hacker-News", "https://hn.example.com"}));

    merged = VoiceSiteAliases::merged({{"wiki", "https://wiki.example.com"}, {"?!", "https://x.example.com"}}, builtIn);
    ASSERT_EQ(merged.size(), 45u);
    EXPECT_EQ(merged[44], (VoiceSiteAlias{"wiki", "https://wiki.example.com"}));

    // The user's last line wins, in the place where the phrase first appeared.
    merged = VoiceSiteAliases::merged(
        {{"a", "https://one.example"}, {"b", "https://b.example"}, {"A", "https://two.example"}}, {});
    // The surviving entry also takes the later line's spelling, "A".
    EXPECT_EQ(merged, (Aliases{{"A", "https://two.example"}, {"b", "https://b.example"}}));

    EXPECT_EQ(VoiceSiteAliases::merged({}, {}), Aliases{});
    // With no user aliases, the built-in list comes back unchanged and in order.
    EXPECT_EQ(VoiceSiteAliases::merged({}, builtIn), builtIn);
}

TEST(VoiceSiteAliasesTest, UserFileMergedOverTheBuiltInOnes) {
    const std::string file = "Gmail = https://mail.example.com # work mail\nwiki = wiki.example.com\n";
    // The trailing comment is stripped by parse. "Gmail" then replaces built-in entry 1 in place,
    // and the unknown phrase "wiki" is appended as entry 44.
    const Aliases merged = VoiceSiteAliases::merged(VoiceSiteAliases::parse(file, kHome), VoiceSiteAliases::defaults());
    ASSERT_EQ(merged.size(), 45u);
    EXPECT_EQ(merged[1], (VoiceSiteAlias{"Gmail", "https://mail.example.com"}));
    EXPECT_EQ(merged[44], (VoiceSiteAlias{"wiki", "https://wiki.example.com"}));
}

}  // namespace
}  // namespace corvane
