// Text boxes, list items and the console window keep text as written, within their limits.
#include "fixture.h"
#include "qvclock/clock.h"

using namespace uitest;

namespace {

// Items get values 0, 10, 20 and 30. Inserting "inserted" at index 1 pushes items[1] to index 2,
// which is why value 10 is read from index 2.
TEST_F(Headless, ListItemsKeepPrefixesAndTabCodesVerbatim) {
    const std::string items[] = {"\033fg00FF00\033p010lPASS\033p080lInitialize",
                                 "\033bgFF0000\033fgdefaultIsolation", "\033bgdefault\033fgdefaultplain",
                                 "\033p"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(InsertListItem(panel, MAIN_LIST, -1, items[i].c_str(), i * 10), 0);
    ASSERT_EQ(InsertListItem(panel, MAIN_LIST, 1, "inserted", 99), 0);
    // Replacing index 0 changes its label, and its value becomes 5.
    ASSERT_EQ(ReplaceListItem(panel, MAIN_LIST, 0, (items[0] + "!").c_str(), 5), 0);
    std::vector<std::string> got;
    int n = 0;
    GetNumListItems(panel, MAIN_LIST, &n);
    for (int i = 0; i < n; ++i) {
        std::string label;
        GetLabelFromIndex(panel, MAIN_LIST, i, &label);
        got.push_back(label);
    }
    EXPECT_EQ(got, (std::vector<std::string>{items[0] + "!", "inserted", items[1], items[2], items[3]}));
    int value = 0;
    GetValueFromIndex(panel, MAIN_LIST, 2, &value);
    EXPECT_EQ(value, 10);
    CheckListItem(panel, MAIN_LIST, 2, 1);
    CheckListItem(panel, MAIN_LIST, 4, 1);
    GetNumCheckedItems(panel, MAIN_LIST, &n);
    EXPECT_EQ(n, 2);
    // Removes indices 1 and 2, that is "inserted" and items[1]. The checked item at 2 goes with
    // them, leaving one checked item out of three.
    EXPECT_EQ(DeleteListItem(panel, MAIN_LIST, 1, 2), 0);
    GetNumListItems(panel, MAIN_LIST, &n);
    EXPECT_EQ(n, 3);
    GetNumCheckedItems(panel, MAIN_LIST, &n);
    EXPECT_EQ(n, 1);
    // A count of -1 removes from index 1 to the end, leaving one item.
    EXPECT_EQ(DeleteListItem(panel, MAIN_LIST, 1, -1), 0);
    GetNumListItems(panel, MAIN_LIST, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ClearListCtrl(panel, MAIN_LIST), 0);
    int index = 0;
    GetCtrlIndex(panel, MAIN_LIST, &index);
    // An empty list reports index -1.
    EXPECT_EQ(index, -1);
}

TEST_F(Headless, TextBoxAppendsAndFeedsTheSinkAsWritten) {
    std::string sunk;
    SetTextBoxSink([&](int p, int c, std::string_view t) {
        if (p == panel && c == MAIN_RESULTS) sunk += t;
    });
    SetCtrlVal(panel, MAIN_RESULTS, "\n*****  BEGIN Contact TEST  *****\n");
    SetCtrlVal(panel, MAIN_RESULTS, "-----");
    // Appends the same way through the std::string overload.
    SetCtrlVal(panel, MAIN_RESULTS, std::string("--\n"));
    // The sink gets each appended text as written, with no added line ends.
    EXPECT_EQ(sunk, "\n*****  BEGIN Contact TEST  *****\n-------\n");
    std::string all, line;
    GetTextBoxText(panel, MAIN_RESULTS, &all);
    EXPECT_EQ(all, sunk);
    int lines = 0;
    GetNumTextBoxLines(panel, MAIN_RESULTS, &lines);
    // The text holds three lines: an empty one, the banner and "-------". The final line feed does
    // not start a fourth.
    EXPECT_EQ(lines, 3);
    GetTextBoxLine(panel, MAIN_RESULTS, 2, &line);
    EXPECT_EQ(line, "-------");
    // Index 3 is one past the last line and is refused with UIE_BadIndex.
    EXPECT_EQ(GetTextBoxLine(panel, MAIN_RESULTS, 3, &line), UIE_BadIndex);
    ResetTextBox(panel, MAIN_RESULTS, "");
    GetNumTextBoxLines(panel, MAIN_RESULTS, &lines);
    EXPECT_EQ(lines, 0);
}

TEST_F(Headless, TextBoxKeepsTheLast100000Lines) {
    std::string chunk;
    for (int i = 0; i < 100010; ++i)
        chunk += std::to_string(i) + "\n";
    SetCtrlVal(panel, MAIN_RESULTS, chunk.c_str());
    int lines = 0;
    GetNumTextBoxLines(panel, MAIN_RESULTS, &lines);
    EXPECT_EQ(lines, 100000);
    std::string first;
    GetTextBoxLine(panel, MAIN_RESULTS, 0, &first);
    EXPECT_EQ(first, "10");
}

TEST_F(Headless, ConsoleKeeps10000LinesAndTheSinkGetsAll) {
    std::size_t sunkLines = 0;
    SetConsoleSink([&](std::string_view t) {
        sunkLines += static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
    });
    for (int i = 0; i < 10050; ++i)
        ConsolePrintf("relay K%d\n", i);
    ConsoleWrite("partial");
    auto lines = GetConsoleLines();
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front(), "relay K51");
    EXPECT_EQ(lines.back(), "partial");
    // The sink sees every line, including the ones the window dropped.
    EXPECT_EQ(sunkLines, 10050u);
    // A limit of 3 keeps K10048, K10049 and "partial".
    SetStdioWindowOptions(3, 1, 0);
    lines = GetConsoleLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "relay K10048");
    Cls();
    EXPECT_TRUE(GetConsoleLines().empty());

    SetStdioWindowSize(650, 1270);
    SetStdioWindowPosition(25, 5);
    int h = 0, w = 0, t = 0, l = 0;
    GetStdioWindowSize(&h, &w);
    GetStdioWindowPosition(&t, &l);
    EXPECT_EQ(std::vector<int>({h, w, t, l}), std::vector<int>({650, 1270, 25, 5}));
    // A zero height is refused with UIE_BadValue.
    EXPECT_EQ(SetStdioWindowSize(0, 10), UIE_BadValue);
}

TEST_F(Headless, DateAndTimeTextsFollowTheClock) {
    qvclock::UseVirtualTime(true);
    qvclock::SetVirtualCalendar(2025, 3, 7, 9, 5, 59);
    EXPECT_EQ(DateStr(), "03-07-2025");
    EXPECT_EQ(TimeStr(), "09:05:59");
    const double t0 = Timer();
    // Delay advances the virtual clock. 09:05:59 plus 1.5 s is 09:06:00.5, which TimeStr shows as
    // 09:06:00.
    qvclock::Delay(1.5);
    EXPECT_NEAR(Timer() - t0, 1.5, 1e-9);
    EXPECT_EQ(TimeStr(), "09:06:00");
    // Restores real time so later tests do not run on the frozen calendar.
    qvclock::UseVirtualTime(false);
}

} // namespace
