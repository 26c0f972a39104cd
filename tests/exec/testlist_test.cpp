// The defined test list file: what becomes an entry, what is kept as an entry that cannot run.
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "exec/testlist_file.h"
#include "exec_fixture.h"
#include "test_name.h"

namespace {

// One table row: the list text, the entry names expected in order, and for each entry either ""
// (runnable) or a piece its problem text must contain; problems is indexed by the same position as
// names, so both need the same length.
struct ListCase {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::string> problems; // "" = runnable; else a part of the problem text
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.what;
}

// Each ListCase in the table below becomes one run of EntriesAndProblems.
class TestListFile : public ::testing::TestWithParam<ListCase> {};

TEST_P(TestListFile, EntriesAndProblems) {
    const ListCase& c = GetParam();
    // The list is read from a string stream, so no file is written for these cases.
    std::istringstream in(c.text);
    const TestListRead read = read_test_list(in);
    // ASSERT, not EXPECT, so the loop below never indexes past the entries actually read.
    ASSERT_EQ(read.steps.size(), c.names.size()) << c.what;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(read.steps[i].name, c.names[i]) << c.what;
        if (c.problems[i].empty()) {
            // A runnable entry must have found its function and carry no problem; the problem text
            // is printed to show why it did not.
            EXPECT_TRUE(read.steps[i].function != nullptr) << c.what << ": " << read.steps[i].problem;
            EXPECT_EQ(read.steps[i].problem, "") << c.what;
        } else {
            // An entry that cannot run is still kept, under its name, with a null function.
            EXPECT_EQ(read.steps[i].function, nullptr) << c.what;
            EXPECT_NE(read.steps[i].problem.find(c.problems[i]), std::string::npos)
                << c.what << ": " << read.steps[i].problem;
        }
        // No entry comes out of the reader selected, runnable or not.
        EXPECT_EQ(read.steps[i].selected, 0);
    }
}

// Eight characters over the 79 limit; the case that uses it follows it with a plain line to show
// the reader still starts a new entry there.
const std::string long_line = "Long_Test t_pass" + std::string(70, ' ') + "x\n"; // 87 characters

// The control-byte and NUL cases pass an explicit length to std::string so the embedded bytes stay
// in the text, and the 79-character CR LF case shows CR LF is not counted toward the limit; cases
// are named by their what text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestListFile,
    ::testing::Values(
        ListCase{"comments only", "# a\n#b c\n", {}, {}},
        ListCase{"plain and blank lines", "A t_pass\n\n   \nB t_fail\n", {"A", "B"}, {"", ""}},
        ListCase{"tabs and CR LF", "A\tt_pass\r\nB \t t_fail  extra words\r\n", {"A", "B"}, {"", ""}},
        ListCase{"no line end at the end", "A t_pass", {"A"}, {""}},
        ListCase{"one word", "Lonely\n", {"Lonely"}, {"names no step function"}},
        ListCase{"unknown function", "X no_such_step\n", {"X"}, {"\"no_such_step\" is not available"}},
        ListCase{"case matters", "X T_PASS\n", {"X"}, {"not available"}},
        ListCase{"line longer than 79", long_line + "B t_pass\n", {"Long_Test", "B"}, {"longer than 79", ""}},
        ListCase{"exactly 79 with CR LF", "C t_pass" + std::string(70, ' ') + "y\r\n", {"C"}, {""}},
        ListCase{"control bytes",
                 std::string("Bin\x01"
                             "ary t_pass\n",
                             15),
                 {"Bin?ary"},
                 {"not text"}},
        ListCase{"NUL byte", std::string("N t_pass\0\n", 10), {"N"}, {"not text"}},
        ListCase{"broken UTF-8", "U\xff t_pass\n", {"U\xff"}, {"not text"}},
        ListCase{"UTF-8 name",
                 "Pr\xc3\xbc"
                 "fung t_pass\n",
                 {"Pr\xc3\xbc"
                  "fung"},
                 {""}}),
    name_by([](const ListCase& c) { return c.what; }));

// Five lines past the cap: exactly RUV_MAX_ENTRIES entries are kept and the overflow is reported
// as a single note, not one per dropped line.
TEST(TestListFileLimits, TooManyLinesAreLeftOutWithANote) {
    std::string text;
    for (std::size_t i = 0; i < RUV_MAX_ENTRIES + 5; ++i)
        text += "T t_pass\n";
    std::istringstream in(text);
    const TestListRead read = read_test_list(in);
    EXPECT_EQ(read.steps.size(), RUV_MAX_ENTRIES);
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_NE(read.notes[0].find("left out"), std::string::npos);
}

using TestListStartup = ExecFixture;

TEST_F(TestListStartup, EntryThatCannotRunIsAYellowErrorNamingTheFunction) {
    start("Good t_pass\nBad missing_function\n");
    // The bad entry is already reported by start-up, before any run.
    EXPECT_NE(results().find("missing_function"), std::string::npos); // told at start-up already
    // Cleared so the run's own error message is what the next checks find, not the start-up one.
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    check(0);
    check(1);
    run();
    EXPECT_EQ(item(0), "\033bg00FF00Good");
    EXPECT_EQ(item(1), "\033bgFFFF00Bad");
    EXPECT_NE(results().find("ERROR: test \"Bad\" cannot run: the step function \"missing_function\""),
              std::string::npos);
    // An entry that cannot run makes the run an error, not a failure.
    EXPECT_EQ(led_colour(), VAL_YELLOW);
}

TEST_F(TestListStartup, MissingListTellsTheOperatorAndStops) {
    ui_headless::AddPopupRule("Engine Error", "ok");
    // With no .ruv list beside the program, start-up returns -2 after one popup, answered by the
    // rule above.
    EXPECT_EQ(ruv_startup(launch), -2);
    ruv_shutdown(RuvLaunch{launch.program_path, "", false, false});
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].title, "QV-RLX Engine Error");
    EXPECT_NE(ui_headless::PopupLog()[0].text.find("ERROR: Cannot find the .RUV file:\n \" "),
              std::string::npos);
    // The missing file's name comes from the program path.
    EXPECT_NE(ui_headless::PopupLog()[0].text.find("qv-rlx.ruv"), std::string::npos);
}

// Only an extension on the last path component is dropped: a dot in a directory name or the
// leading dot of a hidden file stays.
TEST_F(TestListStartup, BasePathDropsOnlyAFileExtension) {
    EXPECT_EQ(ruv_base_path("/opt/qv.rlx/bin/qv-rlx"), "/opt/qv.rlx/bin/qv-rlx");
    EXPECT_EQ(ruv_base_path("/opt/bin/qv-rlx.exe"), "/opt/bin/qv-rlx");
    EXPECT_EQ(ruv_base_path("./qv-rlx"), "./qv-rlx");
    EXPECT_EQ(ruv_base_path("/opt/bin/.hidden"), "/opt/bin/.hidden");
}

} // namespace
