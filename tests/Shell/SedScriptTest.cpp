#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shell/SedScript.h"

namespace corvane {
namespace {

TEST(SedScriptTest, AScriptOnlyReadsWithoutWritingOrRunningCommands) {
    const std::vector<std::string> reads = {
        "",
        "p",
        "1,20p",
        "$!N",
        "/deny/,/^$/p; 5q",
        "1{p;q}",
        "s/a/b/g",
        "s|x/y|z|2;y/abc/xyz/",
        "\\,a,d",
        "0,/re/Id",
        "2~3p;$=",
        "/x/,+2{s/a/b/;p}",
        ":a;N;$!ba;s/\\n/ /g",
        "a foo; w bar",
        "1i\\\ninserted; w x\n2p",
        "r /etc/hostname",
        "# w out\np",
        "l 40;L;F;z",
    };
    for (const std::string& script : reads) {
        SCOPED_TRACE(script);
        EXPECT_TRUE(SedScript::onlyReads(script));
    }
    const std::vector<std::string> writes = {
        "w out",
        "1w out",
        "W out",
        "$!{p};w x",
        "s/a/b/w out",
        "s/a/b/gpw out",
        "s/x/y/e",
        "e touch x",
        "1e",
        "s/a/b/;s/c/d/w x",
        "/x/{\np\nw out\n}",
        "s/a\\/w/b/w x",
        "s/[/]/x/w out",
        // A bracket that holds the delimiter is not read here, though it writes nothing.
        "s/[/]/X/",
        "s/[/w/x/",
        "y/a/b/;w x",
        "s/a/b",
        "/unterminated",
        "k",
    };
    for (const std::string& script : writes) {
        SCOPED_TRACE(script);
        EXPECT_FALSE(SedScript::onlyReads(script));
    }
}

}  // namespace
}  // namespace corvane
