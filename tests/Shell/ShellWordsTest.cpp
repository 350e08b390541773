#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Shell/ShellWords.h"

namespace corvane {
namespace {

const std::optional<std::string> kHome = "/home/jo";

// A reading written out: commands apart with " ; ", each its assignments ("X=1"), words and
// redirections (">file" writes, "<file" reads), each word in brackets, an untold part as "?",
// and in a word not known, the shell's folder as "<pwd>", the one before as "<oldpwd>", a home
// folder the line may have changed as "<home>"; " (incomplete)" at the end of a reading that is.
std::string described(const ShellWords::Reading& reading) {
    std::string text;
    const auto word = [](const ShellWords::Word& w) {
        std::string out = "[";
        for (const char c : w.text) {
            switch (w.known && c != ShellWords::kUntold ? '\xFF' : c) {
                case ShellWords::kUntold: out += "?"; break;
                case ShellWords::kWorkingFolder: out += "<pwd>"; break;
                case ShellWords::kPreviousFolder: out += "<oldpwd>"; break;
                case ShellWords::kHomeFolder: out += "<home>"; break;
                default: out += c;
            }
        }
        return out + "]";
    };
    for (const ShellWords::Command& command : reading.commands) {
        if (!text.empty()) text += " ; ";
        std::vector<std::string> parts;
        for (const ShellWords::Word& w : command.assignments) parts.push_back("=" + word(w));
        for (const ShellWords::Word& w : command.words) parts.push_back(word(w));
        for (const ShellWords::Redirection& r : command.redirections)
            parts.push_back((r.writes ? ">" : "<") + word(r.target));
        for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? " " : "") + parts[i];
    }
    return reading.complete ? text : text + " (incomplete)";
}

struct Case {
    std::string line;
    std::string reading;
};

void check(const std::vector<Case>& cases, const std::optional<std::string>& home = kHome) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(described(ShellWords::read(c.line, home)), c.reading);
    }
}

TEST(ShellWordsTest, AWordIsCutBeforeItsQuotesAreDropped) {
    check({
        {R"(printf x > "$HOME/Library/Application Support/corvane/policy.yaml")",
         "[printf] [x] >[/home/jo/Library/Application Support/corvane/policy.yaml]"},
        {R"(cp 'a b' c\ d "e:f,g=h&i;j")", "[cp] [a b] [c d] [e:f,g=h&i;j]"},
        {R"(cat .cor""vane/x '.c'orvane .cor\vane)", "[cat] [.corvane/x] [.corvane] [.corvane]"},
        {"echo .cor\\\nvane", "[echo] [.corvane]"},
        {R"(echo "a\"b\$c\x\\d" 'e\f')", R"([echo] [a"b$c\x\d] [e\f])"},
        {R"(echo $"translated text")", "[echo] [translated text]"},
        {"echo a#b # a comment > x", "[echo] [a#b]"},
    });
}

TEST(ShellWordsTest, AnsiCQuotingIsDecodedAsTheShellDoes) {
    check({
        {R"(x $'\x2e'corvane)", "[x] [.corvane]"},
        {R"(x $'\056corvane' $'\1011')", "[x] [.corvane] [A1]"},
        {R"(x $'\u002e\U0000002E' $'\u00e9')", "[x] [..] [\xC3\xA9]"},
        {R"(x $'\x41B' $'\x')", R"([x] [AB] [\x])"},
        {R"(x $'a\tb' $'\e' $'\cA')", "[x] [a\tb] [\x1B] [\x01]"},
        {R"(x $'it\'s' $'\\' $'\q')", R"([x] [it's] [\] [\q])"},
        {R"(x $'a\0b'c)", "[x] [ac]"},
        {R"(x "$'\x2e'")", R"([x] [$'\x2e'])"},
    });
}

TEST(ShellWordsTest, TheHomeFolderIsReadAndOtherExpansionsAreUntold) {
    check({
        {"x ~ ~/a $HOME/b ${HOME}/c \"$HOME\"", "[x] [/home/jo] [/home/jo/a] [/home/jo/b] [/home/jo/c] [/home/jo]"},
        {"x '~'/a a~ ~user/b ~+1", "[x] [~/a] [a~] [?/b] [?]"},
        {"x $HOMEDIR $D/a ${D}/b $1 $@ \"$x\"", "[x] [?] [?/a] [?/b] [?] [?] [?]"},
        {"x $ a$", "[x] [$] [a$]"},
        {"x ${D:-a}", "[x] [?] ; [D:-a] (incomplete)"},
        {"cat $(pwd)/a", "[cat] [?/a] ; [pwd] (incomplete)"},
        {"cat `ls \\`pwd\\``", "[cat] [?] ; [ls] [?] ; [pwd] (incomplete)"},
        {"echo $((1 + 2))", "[echo] [?] ; [1] [+] [2] (incomplete)"},
        {"echo \"$(cat \"a b\")\"", "[echo] [?] ; [cat] [a b] (incomplete)"},
    });
    check({{"x ~/a $HOME", "[x] [?/a] [?]"}}, std::nullopt);
    const ShellWords::Reading braces = ShellWords::read("x a{b,c} a{1..3} a{b} *.c '?'", kHome);
    ASSERT_EQ(braces.commands.size(), 1u);
    const std::vector<ShellWords::Word>& words = braces.commands[0].words;
    ASSERT_EQ(words.size(), 6u);
    EXPECT_FALSE(words[1].known);
    EXPECT_FALSE(words[2].known);
    EXPECT_TRUE(words[3].known);
    EXPECT_TRUE(words[4].pattern);
    EXPECT_TRUE(words[5].pattern);
    EXPECT_FALSE(words[3].pattern);
}

TEST(ShellWordsTest, TheLineIsCutIntoSimpleCommands) {
    check({
        {"a && b || c; d | e & f |& g\nh", "[a] ; [b] ; [c] ; [d] ; [e] ; [f] ; [g] ; [h]"},
        {"X=1 LC_ALL=C a[0]=x Y+=2 grep y Z=3", "=[X=1] =[LC_ALL=C] =[a[0]=x] =[Y+=2] [grep] [y] [Z=3]"},
        {"'X=1' grep", "[X=1] [grep]"},
        {"X=1 cat a\\", "=[X=1] [cat] [a]"},
        {"if true; then cat x; elif y; else z; fi", "[true] ; [cat] [x] ; [y] ; [z]"},
        {"while a; do b; done; ! c", "[a] ; [b] ; [c]"},
        {"{ cat x; } ; ( cd y && ls )", "[cat] [x] ; [cd] [y] ; [ls]"},
        {"\"if\" x; echo {", "[if] [x] ; [echo] [{]"},
        {"f() { x; }", "[f] ; [x] (incomplete)"},
        {"cat x(y)", "[cat] [x*] ; [y] (incomplete)"},
        {"((i++))", "[i++] (incomplete)"},
        {"case x in a) y;; esac", "[case] [x] [in] [a] ; [y] ; [esac] (incomplete)"},
    });
}

TEST(ShellWordsTest, RedirectionsAreToldByWhetherTheyWrite) {
    check({
        {"a >f >>g >|h 2>i &>j &>>k <>l >&m", "[a] >[f] >[g] >[h] >[i] >[j] >[k] >[l] >[m]"},
        {"a <f 2>&1 >&- <&3 3<&- <<<w 2>&1-", "[a] <[f] <[w]"},
        {"a > 'x y' 2> \"$HOME/e\"", "[a] >[x y] >[/home/jo/e]"},
        {"a 2>f b", "[a] [b] >[f]"},
        {"a2>f", "[a2] >[f]"},
        {"cat <<EOF > out\nbody > x\nEOF\nls", "[cat] >[out] ; [ls]"},
        {"cat <<-'E'\n$(x)\n\tE\nls", "[cat] ; [ls]"},
        {"cat <<E\n$(x)\nE", "[cat] ; [x] (incomplete)"},
        {"diff <(a) >(b)", "[diff] [?] [?] ; [a] ; [b] (incomplete)"},
        {"a >", "[a] (incomplete)"},
    });
}

TEST(ShellWordsTest, AQuoteLeftOpenLeavesTheReadingIncomplete) {
    check({
        {"cat 'a b", "[cat] [a b] (incomplete)"},
        {"cat \"a b", "[cat] [a b] (incomplete)"},
        {"cat $'a b", "[cat] [a b] (incomplete)"},
        {"cat $(a", "[cat] [?] ; [a] (incomplete)"},
        {"cat `a", "[cat] [?] ; [a] (incomplete)"},
    });
}

// What a word may become: one known text, one word of untold text, or any number of words.
TEST(ShellWordsTest, AWordTheShellMaySplitOrExpandIsMarked) {
    struct Shape {
        std::string line;
        bool known;
        bool fields;
    };
    const std::vector<Shape> shapes = {
        {"x a", true, false},
        {"x $X", false, true},
        {"x \"$X\"", false, false},
        {"x \"${X}/a\"", false, false},
        {"x \"$@\"", false, true},
        {"x \"${a[@]}\"", false, true},
        {"x *.c", true, true},
        {"x '*.c'", true, false},
        {"x \\*", true, false},
        {"x a{b,c}", false, true},
        {"x 'a{b,c}'", true, false},
        {"x a{b}", true, false},
        {"x =ls", false, false},
        {"x a=~/b", false, false},
        {"x ~user", false, false},
        {"[[ $x == *.c ]]", false, false},
        // zsh's extended patterns, its brace classes, and its expansions that split or match.
        {"x -o.claude/settings.json~x", true, true},
        {"x HEAD~1", true, false},
        {"x HEAD^", true, false},
        {"x ^notes.txt", true, true},
        {"x a#", true, true},
        {"x ab#-o", true, false},
        {"x HEAD@{1}", true, false},
        {"x {ab}", true, true},
        {"x {}", true, false},
        {"x $=X", false, true},
        {"x \"a^b~c#d\"", true, false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.line);
        const ShellWords::Reading reading = ShellWords::read(shape.line, kHome);
        ASSERT_FALSE(reading.commands.empty());
        const ShellWords::Word& word = reading.commands[0].words[1];
        EXPECT_EQ(word.known, shape.known);
        EXPECT_EQ(word.fields, shape.fields);
    }
    // zsh's extended patterns make words that begin as the word does.
    for (const std::string line : {"x HEAD~1", "x HEAD^", "x ab#-o", "x HEAD@{1}"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(ShellWords::read(line, kHome).commands[0].words[1].zshPattern);
    }
    // Unquoted, a home folder whose name holds a blank is split.
    EXPECT_TRUE(ShellWords::read("x $HOME/a", "/home/jo smith").commands[0].words[1].fields);
    EXPECT_FALSE(ShellWords::read("x \"$HOME\"/a ~/a", "/home/jo smith").commands[0].words[1].fields);
    EXPECT_FALSE(ShellWords::read("x ~/a", "/home/jo smith").commands[0].words[1].fields);
    // An assignment's value is not split, nor expanded as a pattern or a brace.
    const ShellWords::Word value = ShellWords::read("X=$Y*{a,b} x", kHome).commands[0].assignments[0];
    EXPECT_FALSE(value.fields);
    EXPECT_TRUE(value.braceWords.empty());
}

TEST(ShellWordsTest, ABraceWordIsWrittenOutAsItsWords) {
    const ShellWords::Reading reading = ShellWords::read("cp {x,.claude/s.json} > .corv{a..a}ne/p", kHome);
    ASSERT_EQ(reading.commands.size(), 1u);
    const ShellWords::Command& command = reading.commands[0];
    EXPECT_EQ(command.words[1].braceWords, (std::vector<std::string>{"x", ".claude/s.json"}));
    EXPECT_EQ(command.redirections[0].target.braceWords, std::vector<std::string>{".corvane/p"});
    EXPECT_FALSE(command.redirections[0].target.known);
}

// The delimiter is the word with its quotes removed and nothing expanded; a quote anywhere in it
// keeps the body as written. The lines after the body are commands again.
TEST(ShellWordsTest, AHereDocumentsDelimiterIsReadAsWritten) {
    check({
        {"cat <<$X\nx\n$X\nls", "[cat] ; [ls]"},
        {"cat <<\"$X\"\n$(x)\n$X\nls", "[cat] ; [ls]"},
        {"cat <<~\nx\n~\nls", "[cat] ; [ls]"},
        {"cat <<$HOME\nx\n/home/jo\n$HOME\nls", "[cat] ; [ls]"},
        {"cat <<$'E\\x41'\nx\nEA\nls", "[cat] ; [ls]"},
        {"cat <<E\"O\"F\n$(x)\nEOF\nls", "[cat] ; [ls]"},
        {"cat <<-\\EOF\n\t$(x)\n\tEOF\nls", "[cat] ; [ls]"},
        {"cat <<${X}\nx\n${X}\nls", "[cat] ; [ls]"},
        {"cat <<EOF\nx\nEO", "[cat] (incomplete)"},
    });
    const ShellWords::Reading reading = ShellWords::read("sh <<'A'; cat <<B\nrm $HOME/x\nA\n\\$y\nB\nls", kHome);
    EXPECT_EQ(reading.hereDocuments, (std::vector<std::string>{"rm $HOME/x\n", "\\$y\n"}));
    EXPECT_EQ(described(reading), "[sh] ; [cat] ; [ls]");
}

// In an expanded body, a line ending in an odd number of backslashes goes on in the next before
// it is compared with the delimiter, as bash and zsh join them; not in a body kept as written.
TEST(ShellWordsTest, AContinuedLineOfAnExpandedBodyEndsItWhereTheShellDoes) {
    check({
        {"cat <<EOF\nx\nEO\\\nF\nprintf x > f", "[cat] ; [printf] [x] >[f]"},
        {"cat <<-EOF\nx\n\tEO\\\nF\nprintf x > f", "[cat] ; [printf] [x] >[f]"},
        {"cat <<EOF\nx\\\nEOF\nls\nEOF\nrm f", "[cat] ; [rm] [f]"},
        {"cat <<EOF\nx\\\\\nEOF\nls", "[cat] ; [ls]"},
        {"cat <<-EOF\nx\n\tE\\\n\tOF\nls", "[cat] (incomplete)"},
        {"cat <<'EOF'\nEO\\\nF\nls\nEOF\nrm f", "[cat] ; [rm] [f]"},
    });
    EXPECT_EQ(ShellWords::read("cat <<EOF\na\\\nb\nEOF", kHome).hereDocuments, std::vector<std::string>{"ab\n"});
}

// An expanded body is read as the text of double quotes: its substitutions run, as commands of
// the line; a quote in it is text.
TEST(ShellWordsTest, TheSubstitutionsOfAnExpandedBodyAreCommandsOfTheLine) {
    check({
        {"cat <<EOF\n$(printf x > f)\nEOF", "[cat] ; [printf] [x] >[f] (incomplete)"},
        {"cat <<EOF\ndon't `rm g` \\$(not) \"$(touch h)\"\nEOF\nls",
         "[cat] ; [rm] [g] ; [touch] [h] ; [ls] (incomplete)"},
        {"cat <<-EOF\n\t${X:-$(rm i)}\nEOF", "[cat] ; [X:-?] ; [rm] [i] (incomplete)"},
        {"cat <<'EOF'\n$(rm j)\nEOF", "[cat]"},
    });
}

// Inside "((…))", "$((…))" and "$[…]", "<<" shifts: the lines after it are commands.
TEST(ShellWordsTest, AShiftInArithmeticOpensNoHereDocument) {
    for (const std::string opening : {"(( x = 1<<E ))", "((x<<=E))", "for ((i = 1<<E; i < 0; )); do :; done",
                                      "echo $(( 1<<E ))", "echo $[ 1<<E ]"}) {
        SCOPED_TRACE(opening);
        const ShellWords::Reading reading = ShellWords::read(opening + "\nprintf x > f\nE", kHome);
        ASSERT_GE(reading.commands.size(), 2u);
        const ShellWords::Command& write = reading.commands[reading.commands.size() - 2];
        ASSERT_EQ(write.words.size(), 2u);
        EXPECT_EQ(write.words[0].text, "printf");
        ASSERT_EQ(write.redirections.size(), 1u);
        EXPECT_EQ(write.redirections[0].target.text, "f");
        EXPECT_TRUE(reading.hereDocuments.empty());
    }
}

// A here-string's word is fed to the program, which may read it as paths ("xargs rm").
TEST(ShellWordsTest, AHereStringsWordIsListed) {
    check({
        {"xargs rm -f <<< $'.cl\\x61ude/s.json'", "[xargs] [rm] [-f] <[.claude/s.json]"},
        {"xargs rm <<<\"$HOME\"/.claude", "[xargs] [rm] <[/home/jo/.claude]"},
    });
}

// "$PWD", "${PWD}" and "~+" are the folder the shell is in, "$OLDPWD" and "~-" the one before,
// for whoever follows its folders; once the line may change those variables, they are untold.
TEST(ShellWordsTest, TheShellsFoldersAreMarkedForWhoeverFollowsThem) {
    check({
        {"cd \"$PWD\"/src; ls ${PWD} ~+/a ~- $OLDPWD/b \"${OLDPWD}\"",
         "[cd] [<pwd>/src] ; [ls] [<pwd>] [<pwd>/a] [<oldpwd>] [<oldpwd>/b] [<oldpwd>]"},
        {"X=~+/a:~-:~ cat", "=[X=<pwd>/a:<oldpwd>:/home/jo] [cat]"},
        {"cp a --t=~+", "[cp] [a] [--t=~+]"},
        {"PWD=/x; cat $PWD/a ~+", "=[PWD=/x] ; [cat] [?/a] [?]"},
        {"read PWD; cat ~-", "[read] [PWD] ; [cat] [?]"},
    });
    // A word a brace makes is expanded as any other: a leading "~" too.
    EXPECT_EQ(ShellWords::read("cp {a,~+/b,~/c,~x/d}", kHome).commands[0].words[1].braceWords,
              (std::vector<std::string>{"a", "\x01/b", "/home/jo/c", std::string(1, '\0') + "/d"}));
}

// Where the line may change HOME, "~", "$HOME" and "${HOME}" may be any value it had since the
// line began; a value that cannot be told is nothing.
TEST(ShellWordsTest, AHomeFolderTheLineMayChangeIsFollowed) {
    using ShellWords::Homes;
    const auto homesAtEnd = [](const std::string& line) { return ShellWords::read(line, kHome).commands.back().homes; };
    check({
        {"HOME=/x; cat ~/a $HOME/b \"${HOME}\"", "=[HOME=/x] ; [cat] [<home>/a] [<home>/b] [<home>]"},
        {"export HOME=~+/.codex; sort -o ~/h f", "[export] [HOME=<pwd>/.codex] ; [sort] [-o] [<home>/h] [f]"},
    });
    EXPECT_EQ(homesAtEnd("HOME=/x; cat ~"), (Homes{"/home/jo", "/x"}));
    EXPECT_EQ(homesAtEnd("HOME=/x true; cat ~"), (Homes{"/home/jo", "/x"}));
    EXPECT_EQ(homesAtEnd("(HOME=x); cat ~"), (Homes{"/home/jo", "x"}));
    EXPECT_EQ(homesAtEnd("export HOME=\"$HOME\"/d; HOME=$HOME/e; cat ~"),
              (Homes{"/home/jo", "/home/jo/d", "/home/jo/e", "/home/jo/d/e"}));
    EXPECT_EQ(homesAtEnd("export HOME=~+/.codex; cat ~"), (Homes{"/home/jo", "\x01/.codex"}));
    EXPECT_EQ(homesAtEnd("HOME=$PWD/src; cd ..; cat ~"), (Homes{"/home/jo", std::nullopt}));
    for (const std::string line :
         {"read HOME", "printf -vHOME x", "printf -v HOME x", "unset HOME", "for HOME in a; do :; done",
          "declare -n r=HOME", "eval \"$X\"", "$CMD x", "source ./env.sh", ". ./env.sh", ": ${HOME:=x}",
          "export \"$V\"", "HOME=$X", "builtin export H''OME=/x$Y", "mapfile HOME", "((HOME+=1))"}) {
        SCOPED_TRACE(line);
        const Homes homes = homesAtEnd(line + "; cat ~");
        EXPECT_NE(std::find(homes.begin(), homes.end(), std::nullopt), homes.end());
    }
    EXPECT_TRUE(homesAtEnd("cat ~/HOMEWORK; cd; cat ~").empty());
    EXPECT_EQ(described(ShellWords::read("cat ~/HOMEWORK ~", kHome)), "[cat] [/home/jo/HOMEWORK] [/home/jo]");
}

// A "(" within a word opens a group of an extended pattern (bash's extglob, zsh's): the group,
// with its operator, may match any name; what it holds is read as a line of its own.
TEST(ShellWordsTest, AGroupOfAnExtendedPatternStaysInItsWord) {
    check({
        {"rm -f .cl?ude/@(settings.local.json) x", "[rm] [-f] [.cl?ude/*] [x] ; [settings.local.json] (incomplete)"},
        {"printf x > .cl*/+(a|b).json", "[printf] [x] >[.cl*/*.json] ; [a] ; [b] (incomplete)"},
        {"ls !(x) *(D)", "[ls] [*] [*] ; [x] ; [D] (incomplete)"},
        {"rm -f .claude/settings.json@()", "[rm] [-f] [.claude/settings.json*] (incomplete)"},
        {"f() { :; }", "[f] ; [:] (incomplete)"},
    });
}

TEST(ShellWordsTest, ZshsRedirectionsThatOverrideNoClobberWrite) {
    const ShellWords::Reading reading = ShellWords::read("a >!f >>! g &>!h >|i", kHome);
    EXPECT_EQ(described(reading), "[a] >[f] >[g] >[h] >[i]");
    const std::vector<ShellWords::Redirection>& redirections = reading.commands[0].redirections;
    EXPECT_TRUE(redirections[0].zshOnly);
    EXPECT_TRUE(redirections[2].zshOnly);
    EXPECT_FALSE(redirections[3].zshOnly);
}

// In "[[ … ]]" the operators are words of the condition, and "]]" ends it.
TEST(ShellWordsTest, AConditionIsOneCommand) {
    check({
        {"[[ -f a && ( -s b || ! -d c ) ]] > out && ls",
         "[[[] [-f] [a] [&&] [(] [-s] [b] [||] [!] [-d] [c] [)] []]] >[out] ; [ls]"},
        {"[[ a < b ]]", "[[[] [a] [<] [b] []]]"},
        {"[[ -f a", "[[[] [-f] [a] (incomplete)"},
    });
}

TEST(ShellWordsTest, TheParametersTheLineExpandsAreListed) {
    EXPECT_EQ(ShellWords::read("echo $A ${B:-x} \"$C\" $HOME $A ${#D} $(echo $E)", kHome).parameters,
              (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

}  // namespace
}  // namespace corvane
