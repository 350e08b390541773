/*
 * Checks AwkProgram::onlyReads: programs that only read input or named files pass, and any that
 * redirect output, pipe, run commands, include files or cannot be scanned fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shell/AwkProgram.h"

namespace corvane {
namespace {

TEST(AwkProgramTest, AProgramOnlyReadsWithoutRedirectingOrRunningCommands) {
    // A ">" inside parentheses, a string, a comment or a comparison is not a redirection, and
    // getline reading from a file is still only a read.
    const std::vector<std::string> reads = {
        "{print}",
        "{ print $1, $3 }",
        "NR > 1 && $1 ~ /deny/ { n++; print $2 } END { printf \"%d\\n\", n }",
        "{ s += length($0) / 2 } END { print s }",
        "length > 80",
        "{ print (a > b) }",
        "{ if (x > 1) print \"big > small\" }",
        "/a|b/ { print }",
        "{ print $0 / 2, (1) / 3 }",
        "{ getline line < \"other\"; print line }",
        "BEGIN { while ((getline l < ARGV[1]) > 0) n++ }",
        "{ print a || b }",
        "# print > x\n{ print }",
        "{ x = $1 > $2; print x }",
        "function f(a) { return a / 2 } { print f($1) }",
    };
    for (const std::string& program : reads) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(AwkProgram::onlyReads(program));
    }
    // Writes, pipes either way, system and "@" forms fail; so do unterminated strings and regexes,
    // unbalanced parentheses, and bytes outside ASCII.
    const std::vector<std::string> writes = {
        "{print > \".corvane/x\"}",
        "{print $0 >> \"x\"}",
        "{ printf(\"%s\", $0) > \"x\" }",
        "{ print a,\n b > \"x\" }",
        "{system(\"touch x\")}",
        "{print | \"sh\"}",
        "{print |& \"sh\"}",
        "{\"date\" | getline d}",
        "@include \"x\"",
        "{ @f() }",
        "BEGIN { if (1) /\"/ ; print > \"f\" ; x = \"/\" }",
        "{ print 1 /\"/ > \"f\" }",
        "{ print \"unterminated }",
        "{ print /unterminated }",
        "{ print ( }",
        "{ print \xC3\xA9 }",
    };
    for (const std::string& program : writes) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(AwkProgram::onlyReads(program));
    }
}

}  // namespace
}  // namespace corvane
