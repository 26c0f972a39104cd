/*
 * Drives the test list selection panel headless, as an operator would. Each test queues presses,
 * clicks and checks, which run inside the panel's event loop only once RUN_SeqlistUI starts; the
 * test then checks the return value and the saved file. SetUp writes an original list of six
 * entries behind one comment line into a per-process temporary directory and points the panel at
 * it and at a saved-list path. A check queued with then sees the panel as the earlier queued
 * actions left it. TearDown fails the test on any popup that no rule answered.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../seqlist/seqlist_ui.h"
#include "seqlist/seqlist.h"
#include "seqlist/testlist_file.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

// A panel session driven like an operator: the actions run inside the panel's event loop.
class SeqlistPanel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitCVIRTE(0, nullptr, UiBackend::Headless), 0);
        // With this policy an unexpected popup is a failure, so a test that expects one must add a
        // rule for its title first.
        ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::Fail);
        // The process id in the directory name keeps concurrent runs from sharing files.
        dir = fs::temp_directory_path() / ("seqlist_panel_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        orig = (dir / "QV-RLX.INP").string();
        saved = (dir / "qv-rlx.ruv").string();
        std::ofstream(orig) << "# all tests\nT0 f0\nT1 f1\nT2 f2\nT3 f3\nT4 f4\nT5 f5\n";
        // Each test starts without a saved list, so the tests that check whether a save happened
        // can check that the file exists.
        fs::remove(saved);
        SetTestListFiles(orig, saved);
    }
    void TearDown() override {
        EXPECT_TRUE(ui_headless::UnansweredPopups().empty());
        CloseCVIRTE();
        fs::remove_all(dir);
    }

    // Queues operator actions; `panel` is known once the session has loaded it.
    void then(std::function<void(int panel)> action) {
        // The panel handle is read only when the action runs, because the panel exists only while
        // RUN_SeqlistUI is running.
        ui_headless::PostAction([action] { action(GetActivePanel()); });
    }
    void press(int control) {
        then([control](int p) { ui_headless::PressButton(p, control); });
    }
    void click(int list, int index) {
        then([list, index](int p) { ui_headless::ClickListItem(p, list, index); });
    }
    // Reads every item label in list order. A label holds the entry's name and function joined as
    // the list shows them.
    std::vector<std::string> labels(int panel, int list) {
        int n = 0;
        GetNumListItems(panel, list, &n);
        std::vector<std::string> out(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            GetLabelFromIndex(panel, list, i, &out[static_cast<std::size_t>(i)]);
        return out;
    }
    std::string file_text(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
    std::string orig, saved;
};

TEST_F(SeqlistPanel, SavesInTheOrderOfDefinition) {
    press(PANEL_LOADORIG);
    click(PANEL_SELECTIONLIST, 4);
    press(PANEL_DEFINE);
    click(PANEL_SELECTIONLIST, 1);
    press(PANEL_DEFINE);
    then([&](int p) {
        // The order is the order of definition (T4, then T1), not the order of the original file.
        EXPECT_EQ(labels(p, PANEL_TESTLIST), (std::vector<std::string>{"T4\033p150lf4", "T1\033p150lf1"}));
        // The moved entries leave placeholders, so positions stay stable.
        auto left = labels(p, PANEL_SELECTIONLIST);
        ASSERT_EQ(left.size(), 6u);
        EXPECT_EQ(left[1], "");
        EXPECT_EQ(left[4], "");
        EXPECT_EQ(left[5], "T5\033p150lf5");
    });
    press(PANEL_SAVE);
    press(PANEL_QUIT);
    EXPECT_EQ(RUN_SeqlistUI("seqlist.uir"), 1);
    // The saved file keeps only name and function, six blanks apart, in the defined order; the
    // comment line of the original is not written.
    EXPECT_EQ(file_text(saved), "T4      f4\nT1      f1\n");
    const auto back = ReadTestListFile(saved);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].name, "T4");
    EXPECT_EQ(back.entries[0].function, "f4");
}

TEST_F(SeqlistPanel, UndefineAdjacentAndClearPutEntriesBack) {
    press(PANEL_LOADORIG);
    press(PANEL_SELECTALL);
    press(PANEL_DEFINE);
    click(PANEL_TESTLIST, 2);
    click(PANEL_TESTLIST, 3);
    // Undefining both checked entries puts T2 and T3 back at their own positions in the selection
    // list, and the defined list drops from six entries to four.
    press(PANEL_UNDEFINE);
    then([&](int p) {
        EXPECT_EQ(labels(p, PANEL_TESTLIST).size(), 4u);
        auto left = labels(p, PANEL_SELECTIONLIST);
        EXPECT_EQ(left[2], "T2\033p150lf2");
        EXPECT_EQ(left[3], "T3\033p150lf3");
        // Position 0 stays a placeholder, because T0 is still defined.
        EXPECT_EQ(left[0], "");
    });
    // A checked placeholder adds nothing.
    click(PANEL_SELECTIONLIST, 0);
    press(PANEL_DEFINE);
    then([&](int p) { EXPECT_EQ(labels(p, PANEL_TESTLIST).size(), 4u); });
    press(PANEL_CLEAR);
    then([&](int p) {
        EXPECT_TRUE(labels(p, PANEL_TESTLIST).empty());
        for (const auto& l : labels(p, PANEL_SELECTIONLIST))
            EXPECT_NE(l, "");
    });
    press(PANEL_QUIT);
    // Leaving without saving changes nothing.
    EXPECT_EQ(RUN_SeqlistUI("seqlist.uir"), 0);
    EXPECT_FALSE(fs::exists(saved));
}

TEST_F(SeqlistPanel, SavedListIsShownForViewingOnly) {
    std::ofstream(saved) << "Initialize      init_instruments\n";
    // A loaded saved list can only be viewed, so the define and undefine buttons must be dimmed.
    press(PANEL_LOADSAVED);
    then([&](int p) {
        int dimmed = 0;
        GetCtrlAttribute(p, PANEL_DEFINE, ATTR_DIMMED, &dimmed);
        EXPECT_EQ(dimmed, 1);
        GetCtrlAttribute(p, PANEL_UNDEFINE, ATTR_DIMMED, &dimmed);
        EXPECT_EQ(dimmed, 1);
        EXPECT_EQ(labels(p, PANEL_SELECTIONLIST),
                  std::vector<std::string>{"Initialize\033p150linit_instruments"});
    });
    // Loading the original list again makes defining possible.
    press(PANEL_LOADORIG);
    then([&](int p) {
        int dimmed = 1;
        GetCtrlAttribute(p, PANEL_DEFINE, ATTR_DIMMED, &dimmed);
        EXPECT_EQ(dimmed, 0);
    });
    press(PANEL_QUIT);
    RUN_SeqlistUI("seqlist.uir");
}

TEST_F(SeqlistPanel, MissingFileLeavesTheListEmpty) {
    // The original path points at a file that does not exist, so loading it must leave the list
    // empty without any popup.
    SetTestListFiles((dir / "absent.INP").string(), saved);
    press(PANEL_LOADORIG);
    then([&](int p) { EXPECT_TRUE(labels(p, PANEL_SELECTIONLIST).empty()); });
    press(PANEL_QUIT);
    EXPECT_EQ(RUN_SeqlistUI("seqlist.uir"), 0);
}

TEST_F(SeqlistPanel, FailedSaveKeepsThePreviousListAndSaysSo) {
    std::ofstream(saved) << "Old      old_step\n";
    // A directory with the temporary file's name blocks the write, so the save fails. The popup
    // rule answers the error box that reports this, and the run returns 0 as if nothing were
    // saved.
    fs::create_directories(saved + ".tmp");
    ui_headless::AddPopupRule("Test List Selection", "ok");
    press(PANEL_LOADORIG);
    click(PANEL_SELECTIONLIST, 0);
    press(PANEL_DEFINE);
    press(PANEL_SAVE);
    press(PANEL_QUIT);
    EXPECT_EQ(RUN_SeqlistUI("seqlist.uir"), 0);
    EXPECT_EQ(file_text(saved), "Old      old_step\n");
    ASSERT_FALSE(ui_headless::PopupLog().empty());
    EXPECT_NE(ui_headless::PopupLog().back().text.find("not saved"), std::string::npos);
    fs::remove(saved + ".tmp");
}

} // namespace
