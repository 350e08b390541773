// The built corvane-hook carries no ICU: no ICU library among those it loads, no ICU symbol
// defined or wanted, no ICU data. It runs for every tool call of every agent, and ICU's tables
// would multiply its size and its start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/ProcessRunner.h"
#include "Foundation/TextUtf8.h"

namespace corvane {
namespace {

// The program of that name in a folder of PATH, or "" when there is none.
std::string inPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr && *path != '\0' ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The lines a binary tool prints about the hook program.
std::vector<std::string> linesOf(const std::string& tool, std::vector<std::string> arguments) {
    const std::string program = inPath(tool);
    if (program.empty()) throw std::runtime_error(tool + " is not in PATH");
    arguments.emplace_back(CORVANE_HOOK_PROGRAM);
    ProcessRequest request;
    request.executable = program;
    request.arguments = arguments;
    request.environment = std::vector<std::string>{"LC_ALL=C"};
    request.timeoutSeconds = 120;
    const ProcessResult result = ProcessRunner::system().run(request);
    if (!result.started || result.exitStatus != 0) throw std::runtime_error(tool + " failed on the hook program");
    std::vector<std::string> lines = Text::lines(textOf(result.standardOutput));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Whether a line of nm names an ICU symbol: ICU's C++ namespace (icu_72), its data (icudt72),
// or one of its C functions, which all begin with "u" and carry the version as a suffix
// (u_charType_72, ucol_open_72, utext_openUTF8_72).
bool namesIcu(std::string_view line) {
    const std::string_view symbol = line.substr(line.find_last_of(' ') + 1);
    if (symbol.find("icu_") != std::string_view::npos || symbol.find("icudt") != std::string_view::npos) return true;
    const std::size_t suffix = symbol.find_last_of('_');
    if (!symbol.starts_with('u') || suffix == std::string_view::npos || symbol.size() - suffix < 3) return false;
    return std::all_of(symbol.begin() + static_cast<std::ptrdiff_t>(suffix) + 1, symbol.end(), Text::isAsciiDigit);
}

TEST(HookProgramLink, NamesNoIcuSymbol) {
    EXPECT_TRUE(namesIcu("                 U u_charType_72"));
    EXPECT_TRUE(namesIcu("0000000000a0 T _ZN6icu_7213UnicodeStringD1Ev"));
    EXPECT_TRUE(namesIcu("00000000001a2b40 R icudt72_dat"));
    EXPECT_FALSE(namesIcu("0000000000001040 T main"));
    EXPECT_TRUE(namesIcu("                 U ucol_open_72"));
    EXPECT_FALSE(namesIcu("                 U uname@GLIBC_2.2.5"));
    EXPECT_FALSE(namesIcu("                 U __cxa_atexit@GLIBC_2.2.5"));

    std::vector<std::string> icuSymbols;
    // Every symbol the program defines or wants, and those it wants from libraries.
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"-D"}}) {
        for (const std::string& line : linesOf("nm", arguments)) {
            if (namesIcu(line)) icuSymbols.push_back(line);
        }
    }
    EXPECT_TRUE(icuSymbols.empty()) << icuSymbols.size() << " ICU symbols, the first: " << icuSymbols.front();
}

TEST(HookProgramLink, LoadsNoIcuLibrary) {
    std::vector<std::string> needed;
    for (const std::string& line : linesOf("readelf", {"-d", "-W"})) {
        if (line.find("(NEEDED)") != std::string::npos) needed.push_back(line);
    }
    ASSERT_FALSE(needed.empty()) << "the hook program names no library at all";
    for (const std::string& line : needed) EXPECT_EQ(line.find("icu"), std::string::npos) << line;
}

TEST(HookProgramLink, HoldsNoIcuData) {
    std::ifstream file(CORVANE_HOOK_PROGRAM, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file.good());
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    ASSERT_TRUE(file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    ASSERT_FALSE(bytes.empty());
    // ICU's data is one blob whose entries are named after it ("icudt72l/coll/root.res").
    EXPECT_EQ(bytes.find("icudt"), std::string::npos);
}

}  // namespace
}  // namespace corvane
