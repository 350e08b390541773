// git's porcelain v2 status output, as any bytes. The counts are those of the entry lines, two
// outputs one after the other count what both count, and a status written back as porcelain
// output reads back as itself.
#include <string>

#include "FuzzTarget.h"
#include "Git/GitStatusParser.h"

namespace corvane::fuzz {
namespace {

// The status as git would print it.
std::string porcelain(const GitStatus& status) {
    std::string out = "# branch.oid 0123456789abcdef0123456789abcdef01234567\n";
    out += "# branch.head " + status.branch.value_or("(detached)") + "\n";
    if (status.hasUpstream) out += "# branch.upstream origin/main\n";
    out += "# branch.ab +" + std::to_string(status.ahead) + " -" + std::to_string(status.behind) + "\n";
    for (std::int64_t i = 0; i < status.changed; ++i) {
        out += "1 .M N... 100644 100644 100644 0123456 0123456 src/file" + std::to_string(i) + ".cpp\n";
    }
    for (std::int64_t i = 0; i < status.untracked; ++i) out += "? notes/" + std::to_string(i) + ".txt\n";
    return out;
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const std::string_view output = textOf(data, size);
    const GitStatus status = GitStatusParser::parse(output);

    std::int64_t lines = 0;
    for (const char c : output) lines += c == '\n';
    require(status.changed >= 0 && status.untracked >= 0, "counts are not negative");
    require(status.changed + status.untracked <= lines + 1, "every counted entry is a line");
    require(status.isClean() == (status.changed == 0 && status.untracked == 0), "clean means nothing to count");
    if (status.branch) {
        require(status.branch->find('\n') == std::string::npos, "a branch is one line");
        require(*status.branch != "(detached)", "a detached head names no branch");
    }

    // Cut after the first line: both parts together count what each counts.
    const std::size_t cut = output.find('\n');
    if (cut != std::string_view::npos) {
        const GitStatus head = GitStatusParser::parse(output.substr(0, cut + 1));
        const GitStatus tail = GitStatusParser::parse(output.substr(cut + 1));
        require(status.changed == head.changed + tail.changed, "changed entries add up");
        require(status.untracked == head.untracked + tail.untracked, "untracked entries add up");
        require(status.hasUpstream == (head.hasUpstream || tail.hasUpstream), "an upstream anywhere counts");
    }

    if (status.changed + status.untracked <= 64) {
        require(GitStatusParser::parse(porcelain(status)) == status, "a status written as git prints it reads back");
    }
    return 0;
}
