/*
 * Tests the reading and writing of test list files. ReadTestListFile returns an opened flag, the
 * good entries (name and function), one problem per bad line, and a problem text for a path that
 * is no regular file. ParseTestList parses a stream and returns its lines with any problem text.
 * WriteTestListFile returns an empty string on success. By these tests it writes a temporary file
 * next to the target and renames it, so a failure leaves the old list whole. The cases cover
 * comments, every kind of line end, overlong and binary lines, endless input, special files and
 * symbolic links.
 */
#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "seqlist/testlist_file.h"

namespace {

std::string write_temp(const std::string& name, const std::string& content) {
    auto path = std::filesystem::temp_directory_path() / ("seqlist_" + name);
    // Binary mode writes CR and CRLF bytes unchanged, so the line-end cases reach the reader as
    // written. A later call with the same name overwrites the file.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

struct ReadCase {
    const char* name;
    std::string content;
    std::vector<TestListEntry> entries;
    // The number of bad lines reported; only the count is compared, not the texts.
    std::size_t problems;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTestList : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTestList, KeepsEveryGoodLineAndNamesEveryBadOne) {
    const auto& c = GetParam();
    const auto file = ReadTestListFile(write_temp(c.name, c.content));
    ASSERT_TRUE(file.opened);
    // The sizes are compared first, so the loop below indexes only within both vectors.
    ASSERT_EQ(file.entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(file.entries[i].name, c.entries[i].name);
        EXPECT_EQ(file.entries[i].function, c.entries[i].function);
    }
    EXPECT_EQ(file.problems.size(), c.problems);
}

// Comment lines are skipped and words after the second are ignored. Tabs and leading blanks
// separate words just as spaces do. A blank line adds nothing, but a one-word line is a problem. A
// "long" line has 40 + 1 + 40 = 81 characters and is refused as one problem, while "exactly_78"
// has 39 + 1 + 38 = 78 and is kept. A line with bytes that are not text is refused, and a last
// line without a line end is still read.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadTestList,
    testing::Values(
        ReadCase{"plain",
                 "Initialize      init_instruments\n#Contact contact_test\nClose close_instruments extra\n",
                 {{"Initialize", "init_instruments"}, {"Close", "close_instruments"}},
                 0},
        ReadCase{"tabs_crlf", "A\tstep_a\r\n\t B \t step_b\r\n\r\n", {{"A", "step_a"}, {"B", "step_b"}}, 0},
        ReadCase{"one_word", "Lonely\nA step_a\n", {{"A", "step_a"}}, 1},
        // Too long for the readers: refused whole, never split into a second bogus entry.
        ReadCase{
            "long", std::string(40, 'x') + " " + std::string(40, 'y') + "\nA step_a\n", {{"A", "step_a"}}, 1},
        ReadCase{"exactly_78",
                 std::string(39, 'x') + " " + std::string(38, 'y') + "\n",
                 {{std::string(39, 'x'), std::string(38, 'y')}},
                 0},
        ReadCase{"binary",
                 std::string("A step_a\nB\x01\xff step_b\n") + "C step_c",
                 {{"A", "step_a"}, {"C", "step_c"}},
                 1},
        ReadCase{"only_comments", "# one\n#two\n", {}, 0},
        // Line ends of every kind, also mixed: no entry after the first is lost.
        ReadCase{"cr_only",
                 "A step_a\rB step_b\r#c step_c\rD step_d",
                 {{"A", "step_a"}, {"B", "step_b"}, {"D", "step_d"}},
                 0},
        ReadCase{"mixed_ends",
                 "A step_a\r\nB step_b\rC step_c\n\r\rD step_d\n",
                 {{"A", "step_a"}, {"B", "step_b"}, {"C", "step_c"}, {"D", "step_d"}},
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTestList, MissingFileIsNotOpened) {
    const auto file = ReadTestListFile("/nonexistent/QV-RLX.RUV");
    EXPECT_FALSE(file.opened);
    EXPECT_TRUE(file.entries.empty());
}

// Ten thousand lines are all kept, so there is no limit on the number of entries, and the last one
// is not lost.
TEST(ReadTestList, TenThousandLines) {
    std::string content;
    for (int i = 0; i < 10000; ++i)
        content += "T" + std::to_string(i) + " step\n";
    const auto file = ReadTestListFile(write_temp("big", content));
    ASSERT_EQ(file.entries.size(), 10000u);
    EXPECT_EQ(file.entries.back().name, "T9999");
}

// A stream that never ends: the same byte forever.
class Endless : public std::streambuf {
public:
    // The get area covers the whole buffer of identical bytes, so every read finds data.
    explicit Endless(char c) { buf_.fill(c), setg(buf_.data(), buf_.data(), buf_.data() + buf_.size()); }

protected:
    // Each time the buffer is used up, the get area is reset to the same buffer, so the stream
    // never reports end of file.
    int_type underflow() override {
        setg(buf_.data(), buf_.data(), buf_.data() + buf_.size());
        return traits_type::to_int_type(buf_[0]);
    }

private:
    std::array<char, 4096> buf_{};
};

// For 'x' the one line must stop at the length bound and come back as a problem; it must not make
// the parser read for ever. For NUL and newline bytes, at most one line may result.
TEST(ReadTestList, InputWithoutEndIsReadOnlyUpToTheBound) {
    for (const char c : {'\0', '\n', 'x'}) {
        Endless source(c);
        std::istream in(&source);
        const auto lines = ParseTestList(in);
        if (c == 'x') {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].problem.find("longer than 79"), std::string::npos);
        } else {
            EXPECT_LE(lines.size(), 1u) << int(c);
        }
    }
    // A device is no test list: refused by name before anything reads it.
    const auto file = ReadTestListFile("/dev/zero");
    EXPECT_FALSE(file.opened);
    EXPECT_EQ(file.problem, "is a device, not a file");
    EXPECT_TRUE(file.entries.empty());
}

TEST(WriteTestList, SixBlanksAndReadBack) {
    const auto path = write_temp("write", "old content\n");
    // The empty string returned means success; the previous content is replaced, not appended to.
    ASSERT_EQ(WriteTestListFile(path, {{"Initialize", "init_instruments"}, {"Contact", "contact_test"}}), "");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "Initialize      init_instruments\nContact      contact_test\n");
    const auto back = ReadTestListFile(path);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].function, "contact_test");
    // Once the rename is done, no temporary file is left behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(WriteTestList, FailureLeavesThePreviousListWhole) {
    const auto dir = std::filesystem::temp_directory_path() / "seqlist_readonly";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "QV-RLX.RUV").string();
    std::ofstream(path) << "A step_a\n";
    // A directory in the way of the temporary file makes the write fail.
    std::filesystem::create_directories(path + ".tmp");
    EXPECT_NE(WriteTestListFile(path, {{"B", "step_b"}}), "");
    std::filesystem::remove(path + ".tmp");
    // The old entry is still there, so the failed write did not truncate the list.
    EXPECT_EQ(ReadTestListFile(path).entries.front().name, "A");
}

} // namespace

// Inputs that are no readable file are named for what they are, before anything opens them (a
// FIFO would block open() for ever).
TEST(InputFile, WhatIsNotARegularFileIsNamed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("seqlist_inputs_" + std::to_string(::getpid()));
    // A directory left over from an earlier run with the same process id is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "list.ruv") << "A step_a\n";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The two links point at each other and form a loop, which the code must name without
    // following it for ever.
    fs::create_symlink(dir / "loop_b", dir / "loop_a");
    fs::create_symlink(dir / "loop_a", dir / "loop_b");
    const std::pair<fs::path, const char*> cases[] = {
        {dir / "list.ruv", ""},
        {dir / "fifo", "is a FIFO, not a file"},
        {dir, "is a directory"},
        {dir / "loop_a", "is a loop of symbolic links"},
        {dir / "missing", "does not exist"},
        {"/dev/null", "is a device, not a file"},
    };
    for (const auto& [path, problem] : cases) {
        EXPECT_EQ(InputFileProblem(path.string()), problem) << path;
        const auto file = ReadTestListFile(path.string());
        // The file is opened exactly when its expected problem text is empty.
        EXPECT_EQ(file.opened, *problem == '\0') << path;
        EXPECT_EQ(file.problem, problem) << path;
    }
    fs::remove_all(dir);
}

// Saving over a link writes the file it points to (by temporary file and rename) and leaves the
// link; a temporary file a crash left behind is replaced, never read or kept.
TEST(WriteTestList, ThroughASymlinkToItsTargetAndOverAStaleTemporary) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("seqlist_link_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "lists");
    std::ofstream(dir / "lists" / "real.ruv") << "Old old_step\n";
    // The link target is relative, so it resolves against dir, next to the link.
    fs::create_symlink(fs::path("lists") / "real.ruv", dir / "QV-RLX.RUV");
    // A stale temporary file next to the target holds more lines than the new list; the read below
    // shows that none of it survives.
    std::ofstream(dir / "lists" / "real.ruv.tmp") << "Stale half_written\nmore garbage\n";
    ASSERT_EQ(WriteTestListFile((dir / "QV-RLX.RUV").string(), {{"New", "new_step"}}), "");
    EXPECT_TRUE(fs::is_symlink(dir / "QV-RLX.RUV"));
    const auto file = ReadTestListFile((dir / "lists" / "real.ruv").string());
    ASSERT_EQ(file.entries.size(), 1u);
    EXPECT_EQ(file.entries[0].name, "New");
    EXPECT_FALSE(fs::exists(dir / "lists" / "real.ruv.tmp"));
    // No temporary file is left next to the target or next to the link.
    EXPECT_FALSE(fs::exists(dir / "QV-RLX.RUV.tmp"));
    fs::remove_all(dir);
}
