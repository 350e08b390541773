/*
 * Checks TranscriptTitles::latestSummary, which returns the text of the last summary or
 * custom-title line in a JSON-lines transcript. It reads the file whole when the file fits the
 * byte budget, and otherwise only the first and last mebibyte. Line builders make title lines, and
 * filler places a title at a chosen byte offset. The tests cover which lines count, line endings,
 * missing or failing files, and where titles are found in large and sparse files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "Sessions/TranscriptTitles.h"
#include "Support/MemoryFileInterface.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Builds one compact summary line ending in a newline. The text is inserted unescaped, so callers
// must pass strings without quotes or backslashes.
std::string summaryLine(const std::string& summary) {
    return R"({"type":"summary","summary":")" + summary +
           R"(","leafUuid":"2b4c6d8e-0000-4000-8000-000000000001"})"
           "\n";
}

// The same for the custom-title form, whose text sits under customTitle.
std::string customTitleLine(const std::string& title) {
    return R"({"type":"custom-title","customTitle":")" + title +
           R"(","sessionId":"5f1d2c3e"})"
           "\n";
}

// A transcript's ordinary traffic: long lines that are never titles.
std::string filler(std::size_t bytes) {
    const std::string line =
        R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Working on it"}]},"uuid":"x"})"
        "\n";
    // Reserving one extra line covers the largest size text reaches before padding.
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() + line.size() <= bytes) text += line;
    // Whole lines fill as much as fits and newlines pad the rest, so the result is exactly bytes
    // long. For example, 250 bytes with a 100-byte line gives two lines plus 50 newlines.
    text.append(bytes - text.size(), '\n');
    return text;
}

// Writes the contents to t.jsonl and returns its title, using a 1 MiB budget unless another is
// given.
std::optional<std::string> title(const TemporaryFolder& folder, const std::string& contents,
                                 std::size_t budget = kMiB) {
    return TranscriptTitles::latestSummary(folder.write("t.jsonl", contents), budget);
}

// Position alone decides: the last title line wins whatever its kind, and its text comes back
// untrimmed.
TEST(TranscriptTitles, LastTitleWinsWhateverItsType) {
    TemporaryFolder folder;
    EXPECT_EQ(title(folder, summaryLine("A") + filler(500) + customTitleLine("B")), "B");
    EXPECT_EQ(title(folder, customTitleLine("B") + filler(500) + summaryLine("A")), "A");
    EXPECT_EQ(title(folder, summaryLine("  spaced  ")), "  spaced  ");
}

// Each row follows a valid title and must be ignored, leaving "Earlier". A line counts only if it
// starts exactly with the type prefix, parses as a JSON object, and holds a non-empty string under
// the key that matches its type. Matching text elsewhere in the line does not count.
TEST(TranscriptTitles, LinesThatAreNotTitles) {
    TemporaryFolder folder;
    const std::string earlier = summaryLine("Earlier");
    const std::string rows[] = {
        R"({"type":"summary","summary":""})"
        "\n",
        R"({"type": "summary","summary":"spaced type"})"
        "\n",
        R"( {"type":"summary","summary":"leading space"})"
        "\n",
        R"({"type":"summary","summary":42,"x":"padding"})"
        "\n",
        R"({"type":"summary","customTitle":"wrong key"})"
        "\n",
        R"({"type":"custom-title","summary":"wrong key"})"
        "\n",
        R"({"type":"user","note":"\"type\":\"summary\"","summary":"not a summary line"})"
        "\n",
        R"({"type":"summary","summary":"broken json")"
        "\n",
        R"({"type":"summary"})"
        "\n",
        R"(["type","\"type\":\"summary\"","summary"])"
        "\n",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(title(folder, earlier + row), "Earlier");
    }
}

// Blank lines are skipped and a CRLF ending does not stop a line from parsing. A last line without
// a newline still counts.
TEST(TranscriptTitles, LineEndingsAndShortLines) {
    TemporaryFolder folder;
    EXPECT_EQ(title(folder,
                    "\n\n"
                    R"({"type":"summary","summary":"CRLF"})"
                    "\r\n"),
              "CRLF");
    EXPECT_EQ(title(folder, R"({"type":"summary","summary":"no final break"})"), "no final break");
    // Exactly 20 bytes is too short to be considered.
    EXPECT_EQ(title(folder, R"({"type":"summary"}  )"), std::nullopt);
}

// An empty file, a missing path and a folder all give nullopt.
TEST(TranscriptTitles, EmptyMissingAndUnreadableFilesHaveNoTitle) {
    TemporaryFolder folder;
    EXPECT_EQ(title(folder, ""), std::nullopt);
    EXPECT_EQ(TranscriptTitles::latestSummary(folder.file("missing.jsonl"), kMiB), std::nullopt);
    EXPECT_EQ(TranscriptTitles::latestSummary(folder.path(), kMiB), std::nullopt);
}

// With an injected file interface, a read error becomes nullopt instead of an exception. The same
// file reads normally once failures are cleared.
TEST(TranscriptTitles, AReadThatFailsGivesNoTitleAndThrowsNothing) {
    testsupport::MemoryFileInterface files;
    files.addFile("/t.jsonl", summaryLine("Saved") + filler(2 * kMiB));
    files.failAt(testsupport::MemoryFileInterface::Operation::read, "/t.jsonl", EIO);
    EXPECT_EQ(TranscriptTitles::latestSummary("/t.jsonl", kMiB, files), std::nullopt);
    files.clearFailures();
    EXPECT_EQ(TranscriptTitles::latestSummary("/t.jsonl", kMiB, files), "Saved");
}

// The 6 MiB file has its title 2 MiB in. With the 1 MiB budget only the head and tail are read, so
// the title is missed; an 8 MiB budget reads the file whole.
TEST(TranscriptTitles, LargeTranscriptIsReadInItsHeadAndTail) {
    TemporaryFolder folder;
    const std::string middle = filler(2 * kMiB) + summaryLine("Middle") + filler(3 * kMiB);
    EXPECT_EQ(title(folder, middle), std::nullopt);
    // Read whole when the budget allows.
    EXPECT_EQ(title(folder, middle, 8 * kMiB), "Middle");

    // A title half a mebibyte before the end lies inside the final mebibyte and is found.
    const std::string nearEnd = filler(4 * kMiB) + summaryLine("Near the end") + filler(kMiB / 2);
    EXPECT_EQ(title(folder, nearEnd), "Near the end");

    // A title in the tail wins over every title in the head.
    const std::string both = summaryLine("Head") + filler(3 * kMiB) + summaryLine("Tail") + filler(1000);
    EXPECT_EQ(title(folder, both), "Tail");
    // With no title in the tail, the head's last title is used.
    const std::string headOnly = filler(1000) + customTitleLine("Head") + filler(3 * kMiB);
    EXPECT_EQ(title(folder, headOnly), "Head");
}

TEST(TranscriptTitles, HeadAndTailAreOneMebibyteWhateverTheBudget) {
    TemporaryFolder folder;
    // 5 MiB with a title 1.5 MiB from each end: outside the 1 MiB head and the 1 MiB tail.
    const std::string text = filler(kMiB + kMiB / 2) + summaryLine("Outside") + filler(3 * kMiB + kMiB / 2);
    // Budgets of 3 and 4 MiB are still below the 5 MiB size and do not widen the head or tail.
    EXPECT_EQ(title(folder, text, 3 * kMiB), std::nullopt);
    EXPECT_EQ(title(folder, text, 4 * kMiB), std::nullopt);

    // A file exactly as large as the budget is still read whole.
    const std::string exact = filler(kMiB + kMiB / 2) + summaryLine("Middle") + filler(kMiB + kMiB / 2);
    // A budget of at least the file size reads the middle, and one byte less falls back to head
    // and tail.
    EXPECT_EQ(title(folder, exact, exact.size()), "Middle");
    EXPECT_EQ(title(folder, exact, exact.size() - 1), std::nullopt);
}

// A 500 MiB sparse file shows that only the head and tail are read. The middle title is never
// seen, and the head's title wins until a title is appended at the end.
TEST(TranscriptTitles, HugeTranscriptIsReadOnlyInItsHeadAndTail) {
    TemporaryFolder folder;
    const std::string path = folder.file("huge.jsonl");
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string head = summaryLine("Head");
    const std::string middle = "\n" + summaryLine("Middle");
    const off_t size = off_t{500} * 1024 * 1024;
    // Holes read as zero bytes: one 500 MiB line of zeros that is never a title.
    EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    // The leading newline puts the middle title on its own line at exactly half the file size, far
    // outside either mebibyte.
    EXPECT_EQ(::pwrite(fd, middle.data(), middle.size(), size / 2), static_cast<ssize_t>(middle.size()));
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);

    EXPECT_EQ(TranscriptTitles::latestSummary(path, kMiB), "Head");

    // The appended custom title lands in the tail and then outranks the head's title.
    const std::string tail = "\n" + customTitleLine("Tail");
    const int append = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(append, 0);
    EXPECT_EQ(::write(append, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    ::close(append);
    EXPECT_EQ(TranscriptTitles::latestSummary(path, kMiB), "Tail");
}

// Between one and two mebibytes the head and tail overlap. The last title must still win over the
// earlier ones in the shared bytes.
TEST(TranscriptTitles, FileBetweenOneAndTwoChunksReadsOverlappingChunks) {
    TemporaryFolder folder;
    const std::string text =
        summaryLine("First") + filler(kMiB / 4) + summaryLine("Second") + filler(kMiB) + customTitleLine("Last");
    ASSERT_GT(text.size(), kMiB);
    ASSERT_LT(text.size(), 2 * kMiB);
    EXPECT_EQ(title(folder, text), "Last");
}

// The file is about 4 KB and the budget only 100 bytes, so the tail starts at offset 0 and the
// first-line title is still found.
TEST(TranscriptTitles, BudgetBelowAChunkNeverReadsBeforeTheStart) {
    TemporaryFolder folder;
    const std::string text = summaryLine("Small") + filler(4000);
    EXPECT_EQ(title(folder, text, 100), "Small");
}

}  // namespace
}  // namespace corvane
