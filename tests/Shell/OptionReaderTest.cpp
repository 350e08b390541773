#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shell/OptionReader.h"
#include "Shell/ShellWords.h"

namespace corvane {
namespace {

using OptionReader::Syntax;

// The words of a command line after its program, as the shell reader gives them.
std::vector<ShellWords::Word> argumentsOf(const std::string& line) {
    std::vector<ShellWords::Word> words = ShellWords::read("program " + line, "/home/jo").commands.at(0).words;
    words.erase(words.begin());
    return words;
}

// A word's text, an untold part written "$".
std::string shown(const ShellWords::Word& word) {
    std::string text = word.text;
    for (char& c : text) {
        if (c == ShellWords::kUntold) c = '$';
    }
    return text;
}

// A reading written out: each option by its first name (a letter alone, a long name with "--")
// and its values in brackets, then "|" and the operands in brackets; "?" when not understood.
std::string described(const OptionReader::Reading& reading) {
    if (!reading.understood) return "?";
    std::string text;
    for (const OptionReader::Given& given : reading.options) {
        const OptionReader::Option& option = *given.option;
        text += option.letters.empty() ? "--" + std::string(option.names.front()) : std::string(1, option.letters[0]);
        for (const ShellWords::Word& value : given.values) text += "[" + shown(value) + "]";
        text += " ";
    }
    text += "|";
    for (const ShellWords::Word& operand : reading.operands) text += " [" + shown(operand) + "]";
    return text;
}

struct Case {
    std::string line;
    std::string reading;
};

void check(std::string_view description, const Syntax& syntax, const std::vector<Case>& cases) {
    const std::vector<OptionReader::Option> options = OptionReader::optionsOf(description);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<ShellWords::Word> words = argumentsOf(c.line);
        EXPECT_EQ(described(OptionReader::read(words, options, syntax)), c.reading);
    }
}

TEST(OptionReaderTest, OptionsAreReadAsGetoptLongReadsThem) {
    check("r,reverse u,unique o,output= t,target-directory= v,verbose color? sort= stable D? !compress-program=",
          Syntax{},
          {
              {"-o out in", "o[out] | [in]"},
              {"-oout in", "o[out] | [in]"},
              {"-o.claude/x in", "o[.claude/x] | [in]"},
              {"-uo out in", "u o[out] | [in]"},
              {"-vt.claude x", "v t[.claude] | [x]"},
              {"-ro out", "r o[out] |"},
              {"in -r -o out", "r o[out] | [in]"},
              {"--output=out in", "o[out] | [in]"},
              {"--output out in", "o[out] | [in]"},
              {"--out=out in", "o[out] | [in]"},
              {"--s in", "?"},
              {"--so=x in", "--sort[x] | [in]"},
              {"--st in", "--stable | [in]"},
              {"--sort=x --stable", "--sort[x] --stable |"},
              {"--color in", "--color | [in]"},
              {"--color=always in", "--color[always] | [in]"},
              {"-D in", "D | [in]"},
              {"-Dx in", "D[x] | [in]"},
              {"-- -r -o x", "| [-r] [-o] [x]"},
              {"a -- -r", "| [a] [-r]"},
              {"- -r", "r | [-]"},
              {"-x in", "?"},
              {"--unknown in", "?"},
              {"--reverse=x in", "?"},
              {"-o", "?"},
              {"--output", "?"},
              {"\"$X\" in", "?"},
              {"-- \"$X\"", "| [$]"},
              {"a\"$X\"", "| [a$]"},
              {"--compress=x", "--compress-program[x] |"},
          });
}

TEST(OptionReaderTest, EachParserIsReadItsOwnWay) {
    // The first operand ends the options.
    check("F= v= !f", Syntax{.permutes = false, .abbreviations = false},
          {
              {"-F: '{print}' -f x", "F[:] | [{print}] [-f] [x]"},
              {"-vx=1 -F , prog", "v[x=1] F[,] | [prog]"},
          });
    // A count as an option.
    check("c,count n,lines=", Syntax{.numbers = true},
          {
              {"-5 in", "| [in]"},
              {"-5x in", "?"},
          });
    // tree: each letter of a cluster that takes a value takes the next word, in order.
    check("L= o= a", Syntax{.joinedValues = false, .abbreviations = false},
          {
              {"-Lo 1 out .", "L[1] o[out] | [.]"},
              {"-aL 2 .", "a L[2] | [.]"},
              {"-oa out .", "o[out] a | [.]"},
          });
    // git's global options: no clusters, values in the next word or after "=".
    check("C= git-dir= P", Syntax{.permutes = false, .clusters = false, .joinedValues = false, .abbreviations = false},
          {
              {"-C .corvane diff", "C[.corvane] | [diff]"},
              {"-C.corvane diff", "?"},
              {"--git-dir=x -P log -p", "--git-dir[x] P | [log] [-p]"},
              {"-PC x log", "?"},
          });
    // find: long names with one dash, spelled whole.
    check("name= delete o,or print fprintf+", Syntax{.abbreviations = false, .singleDash = true},
          {
              {"-name '*.c' -o -print", "--name[*.c] o --print |"},
              {"\\( -name x \\) -fprintf out fmt", "--name[x] --fprintf[out][fmt] | [(] [)]"},
              {"-dele", "?"},
              {"--name x", "?"},
          });
}

// A word of letters may hold a value joined to any of them, whatever the program.
TEST(OptionReaderTest, AValueMayBeJoinedToAnyLetterOfACluster) {
    const auto texts = [](std::string_view word) {
        std::vector<std::string> found;
        for (const OptionReader::JoinedValue& value : OptionReader::joinedValues(word)) found.emplace_back(value.text);
        return found;
    };
    EXPECT_EQ(texts("-vt.claude"), (std::vector<std::string>{".claude", "t.claude"}));
    EXPECT_EQ(texts("-tcfg/x"), (std::vector<std::string>{"/x", "cfg/x", "fg/x", "g/x"}));
    EXPECT_EQ(texts("-o/home/jo/x"), std::vector<std::string>{"/home/jo/x"});
    EXPECT_TRUE(texts("--output=x").empty());
    EXPECT_TRUE(texts("x-o").empty());
    EXPECT_EQ(texts("-" + std::string(300, 'v') + "x/y").size(), 256u);
}

}  // namespace
}  // namespace corvane
