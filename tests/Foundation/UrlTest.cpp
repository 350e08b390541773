#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Url.h"

namespace corvane {
namespace {

struct HostCase {
    std::string url;
    std::optional<std::string> host;
};

void expectHosts(std::initializer_list<HostCase> cases) {
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Url::host(c.url), c.host);
    }
}

TEST(UrlTest, HostOfAnAuthority) {
    expectHosts({
        {"https://example.com/path/page.html", "example.com"},
        {"https://example.com", "example.com"},
        {"https://example.com?q=1", "example.com"},
        {"https://example.com#top", "example.com"},
        {"HTTPS://Example.COM/Docs", "Example.COM"},
        {"https://ex%41mple.com/", "ex%41mple.com"},
        {"https://www.example.com/", "www.example.com"},
        {"http://192.168.0.1/", "192.168.0.1"},
        {"git+ssh://git@github.com/org/repo.git", "github.com"},
        {"https://sub-domain_1.example~x.com/", "sub-domain_1.example~x.com"},
        {"https://a!$&'()*+,;=b/", "a!$&'()*+,;=b"},
        {"https://example.com/wiki/Café?q={x}", "example.com"},
    });
}

TEST(UrlTest, UserInfoAndPortAreDropped) {
    expectHosts({
        {"https://ana@example.com/", "example.com"},
        {"https://ana:s%3Dcret@example.com:8443/x", "example.com"},
        {"https://example.com:8080/", "example.com"},
        {"https://example.com:/", "example.com"},
        {"https://:@example.com:1/", "example.com"},
    });
}

TEST(UrlTest, IPLiteralsLoseTheirBrackets) {
    expectHosts({
        {"http://[::1]:8080/status", "::1"},
        {"http://[::1]", "::1"},
        {"http://[2001:db8::7]/c=GB?objectClass?one", "2001:db8::7"},
        {"http://[2001:DB8:0:0:8:800:200C:417A]/", "2001:DB8:0:0:8:800:200C:417A"},
        {"http://[::ffff:192.0.2.1]/", "::ffff:192.0.2.1"},
        {"http://[1:2:3:4:5:6:7::]/", "1:2:3:4:5:6:7::"},
        {"http://[::]/", "::"},
        {"http://ana@[fe80::1]:443/", "fe80::1"},
        {"http://[v7.fe80::a+en1]/", "v7.fe80::a+en1"},
    });
}

TEST(UrlTest, MalformedIPLiteralsHaveNoHost) {
    expectHosts({
        {"http://[::1/", std::nullopt},
        {"http://::1]/", std::nullopt},
        {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
        {"http://[1:2:3:4:5:6:7]/", std::nullopt},
        {"http://[1:2:3:4:5:6:7:8::]/", std::nullopt},
        {"http://[1::2::3]/", std::nullopt},
        {"http://[12345::1]/", std::nullopt},
        {"http://[:::]/", std::nullopt},
        {"http://[127.0.0.1]/", std::nullopt},
        {"http://[::256.0.0.1]/", std::nullopt},
        {"http://[::01.2.3.4]/", std::nullopt},
        {"http://[1.2.3.4::]/", std::nullopt},
        {"http://[fe80::1%25en0]/", std::nullopt},
        {"http://[::1]x/", std::nullopt},
        {"http://[::1]:80a/", std::nullopt},
        {"http://[v.x]/", std::nullopt},
        {"http://[v7.]/", std::nullopt},
        {"http://[]/", std::nullopt},
    });
}

TEST(UrlTest, EmptyHostIsEmpty) {
    expectHosts({
        {"file:///tmp/page.html", ""},
        {"https://", ""},
        {"https://:8080/", ""},
        {"https://ana@/", ""},
    });
}

TEST(UrlTest, TextWithoutSchemeOrAuthorityHasNoHost) {
    expectHosts({
        {"docs", std::nullopt},
        {"example.com/path", std::nullopt},
        {"www.example.com", std::nullopt},
        {"//example.com/path", std::nullopt},
        {"://example.com", std::nullopt},
        {"1http://example.com", std::nullopt},
        {"ht_tp://example.com", std::nullopt},
        {"mailto:ana@example.com", std::nullopt},
        {"https:example.com", std::nullopt},
        {"https:/example.com", std::nullopt},
        {"", std::nullopt},
    });
}

TEST(UrlTest, SpacesAndControlCharactersMeanNoHost) {
    expectHosts({
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com/a b", std::nullopt},
        {" https://example.com", std::nullopt},
        {"https://example.com/\t", std::nullopt},
        {"https://example.com/\n", std::nullopt},
        {std::string("https://example.com/\0x", 22), std::nullopt},
        {"https://example.com/\x7f", std::nullopt},
        {"https://example.com/\u0085", std::nullopt},
        {"https://example.com/\u00a0", std::nullopt},
        {"https://example.com/\u2028", std::nullopt},
        {"https://example.com/\u0090", std::nullopt},
    });
}

TEST(UrlTest, AuthorityOutsideTheGrammarHasNoHost) {
    expectHosts({
        {"https://exa^mple.com/", std::nullopt},
        {"https://ex%4mple.com/", std::nullopt},
        {"https://example.com%/", std::nullopt},
        {"https://example.com%2/", std::nullopt},
        {"https://bücher.de/", std::nullopt},
        {"https://example.com:80a/", std::nullopt},
        {"https://example.com:8080:90/", std::nullopt},
        {"https://a@b@example.com/", std::nullopt},
        {"https://user[x]@example.com/", std::nullopt},
        {"https://exam\"ple.com/", std::nullopt},
        {"https://example.com\\evil.com/", std::nullopt},
    });
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(UrlTest, ParseSplitsEveryPartAndKeepsItAsWritten) {
    using A = Url::Components::Authority;
    struct Case {
        std::string url;
        std::optional<Url::Components> parts;
    };
    const Case cases[] = {
        {"http://[::1]:8080/p/q?x=1&y#top",
         Url::Components{"http", A{std::nullopt, "::1", "8080"}, "/p/q", "x=1&y", "top"}},
        {"https://zoom.us@other.example/j/1",
         Url::Components{"https", A{"zoom.us", "other.example", std::nullopt}, "/j/1", std::nullopt, std::nullopt}},
        {"https://other.example/#.zoom.us",
         Url::Components{"https", A{std::nullopt, "other.example", std::nullopt}, "/", std::nullopt, ".zoom.us"}},
        {"https://other.example?x=.zoom.us",
         Url::Components{"https", A{std::nullopt, "other.example", std::nullopt}, "", "x=.zoom.us", std::nullopt}},
        {"HTTPS://Zoom.US:/j/1?pwd=a%26b",
         Url::Components{"HTTPS", A{std::nullopt, "Zoom.US", ""}, "/j/1", "pwd=a%26b", std::nullopt}},
        {"file:///tmp/a b", std::nullopt},
        {"file:///tmp/x",
         Url::Components{"file", A{std::nullopt, "", std::nullopt}, "/tmp/x", std::nullopt, std::nullopt}},
        {"mailto:ana@example.com",
         Url::Components{"mailto", std::nullopt, "ana@example.com", std::nullopt, std::nullopt}},
        {"msteams:/l/meetup-join/x?a=1#", Url::Components{"msteams", std::nullopt, "/l/meetup-join/x", "a=1", ""}},
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com:80a/", std::nullopt},
        {"https://user@name@example.com/", std::nullopt},
        {"//example.com/", std::nullopt},
        {"1http://example.com/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Url::parse(c.url), c.parts);
    }
}

TEST(UrlTest, PercentDecoding) {
    const std::pair<std::string, std::string> cases[] = {
        {"a%26b%3Dc%23d", "a&b=c#d"}, {"%e2%80%94", "\u2014"}, {"100%", "100%"},  {"%4", "%4"},
        {"%zz%41", "%zzA"},           {"a+b", "a+b"},          {"%FF", "\uFFFD"}, {"", ""},
    };
    for (const auto& [text, decoded] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Url::percentDecoded(text), decoded);
    }
}

TEST(UrlTest, PercentEncodingLeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(Url::percentEncoded("a&b=c#d"), "a%26b%3Dc%23d");
    EXPECT_EQ(Url::percentEncoded("Az09-._~"), "Az09-._~");
    EXPECT_EQ(Url::percentEncoded(" /?%+"), "%20%2F%3F%25%2B");
    EXPECT_EQ(Url::percentEncoded("\u00E9"), "%C3%A9");
    EXPECT_EQ(Url::percentDecoded(Url::percentEncoded("x&y=\u2014%")), "x&y=\u2014%");
}

TEST(UrlTest, QueryItems) {
    using Items = std::vector<Url::QueryItem>;
    EXPECT_EQ(Url::queryItems("pwd=a%26b&x=1"), (Items{{"pwd", "a&b"}, {"x", "1"}}));
    EXPECT_EQ(Url::queryItems("flag&e=&=v&k=a=b"), (Items{{"flag", std::nullopt}, {"e", ""}, {"", "v"}, {"k", "a=b"}}));
    EXPECT_EQ(Url::queryItems("a&&b"), (Items{{"a", std::nullopt}, {"", std::nullopt}, {"b", std::nullopt}}));
    EXPECT_EQ(Url::queryItems("p%77d=1+2"), (Items{{"pwd", "1+2"}}));
    EXPECT_TRUE(Url::queryItems("").empty());
}

TEST(UrlTest, PathSegments) {
    using Segments = std::vector<std::string>;
    EXPECT_EQ(Url::pathSegments("/j/12%33//x/"), (Segments{"j", "123", "x"}));
    EXPECT_EQ(Url::pathSegments("j"), (Segments{"j"}));
    EXPECT_EQ(Url::pathSegments("/a%2Fb"), (Segments{"a/b"}));
    EXPECT_TRUE(Url::pathSegments("/").empty());
    EXPECT_TRUE(Url::pathSegments("").empty());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(UrlTest, StrictParseAlsoChecksPathQueryAndFragment) {
    const struct {
        std::string url;
        bool accepted;
    } cases[] = {
        {"https://mail.google.com/mail/u/0/#settings/general", true},
        {"https://example.com/a-b_c.d~e/%7Ex;p=1,2@host:3?q=a/b?c&d=%20#frag/ment?x", true},
        {"https://example.com", true},
        {"https://example.com/!$&'()*+,;=", true},
        {"x-apple.systempreferences:com.apple.Sound-Settings.extension", true},
        {"x-apple.systempreferences:", true},
        {"macappstore://apps.apple.com/us/genre/mac/id39", true},
        {"file:///home/ana/My%20Notes", true},
        {"https://example.com/%zz", false},
        {"https://example.com/%4", false},
        {"https://example.com/%", false},
        {"https://example.com/?q=%G1", false},
        {"https://example.com/#%", false},
        {"https://example.com/#a#b", false},
        {"https://example.com/wiki/Café", false},
        {"https://example.com/\xff", false},
        {"https://example.com/{x}", false},
        {"https://example.com/a|b", false},
        {"https://example.com/a\\b", false},
        {"https://example.com/a\"b", false},
        {"https://example.com/<x>", false},
        {"https://example.com/^", false},
        {"https://example.com/`", false},
        {"https://example.com/?[x]", false},
        {"https://example.com/a b", false},
        {"https://exa^mple.com/", false},
        {"example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Url::parseStrictly(c.url).has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(Url::parseStrictly(c.url), Url::parse(c.url));
        }
    }
}

}  // namespace
}  // namespace corvane
