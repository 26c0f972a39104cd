// "Define Test List": the panel works on the program's own files, and a saved list restarts the
// program with it; leaving without saving keeps the old list.
#include <set>

#include "exec/step_registry.h"
#include "exec_fixture.h"
#include "seqlist/testlist_file.h"

namespace {

constexpr int kSelectionList = 2, kDefine = 4, kLoadOriginal = 7, kSave = 8, kOk = 9;

class DefineTestList : public ExecFixture {
protected:
    // The actions run in whichever event loop is running when their turn comes.
    static void seqlist_press(int control) {
        ui_headless::PostAction([control] { ui_headless::PressButton(GetActivePanel(), control); });
    }
    static void seqlist_click(int index) {
        ui_headless::PostAction(
            [index] { ui_headless::ClickListItem(GetActivePanel(), kSelectionList, index); });
    }
    static void define_test_list() {
        ui_headless::PostAction(
            [] { ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_TESTLIST); });
    }
    std::vector<std::string> list_after_restart;
    void read_list_then_exit() {
        ui_headless::PostAction([this] {
            int n = 0;
            GetNumListItems(UI_Handle, IVPUI_TEST_NAM, &n);
            for (int i = 0; i < n; ++i)
                list_after_restart.push_back(item(i));
            ui_headless::PressButton(UI_Handle, IVPUI_EXITBUTTON);
        });
    }
};

TEST_F(DefineTestList, SavedListTakesEffectAfterTheRestart) {
    // Another current directory: the panel must still use the files beside the program.
    write_file("QV-RLX.INP", "A_Pass t_pass\nB_Fail t_fail\nC_Error t_error\n");
    write_file("qv-rlx.ruv", "Old t_pass\n");
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::current_path(elsewhere);

    define_test_list();
    seqlist_press(kLoadOriginal);
    seqlist_click(2);
    seqlist_press(kDefine);
    seqlist_click(0);
    seqlist_press(kDefine);
    seqlist_press(kSave);
    seqlist_press(kOk);
    read_list_then_exit();
    EXPECT_EQ(ruv_run_program(launch), 0);

    EXPECT_EQ(read_file(dir / "qv-rlx.ruv"), "C_Error      t_error\nA_Pass      t_pass\n");
    EXPECT_EQ(list_after_restart, (std::vector<std::string>{"\033bgdefault\033fgdefaultC_Error",
                                                            "\033bgdefault\033fgdefaultA_Pass"}));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "QV-RLX.RUV"));
}

TEST_F(DefineTestList, LeavingWithoutSavingKeepsTheList) {
    write_file("QV-RLX.INP", "A_Pass t_pass\n");
    write_file("qv-rlx.ruv", "Old t_pass\n");
    define_test_list();
    seqlist_press(kLoadOriginal);
    seqlist_click(0);
    seqlist_press(kDefine);
    seqlist_press(kOk);
    read_list_then_exit();
    EXPECT_EQ(ruv_run_program(launch), 0);
    EXPECT_EQ(read_file(dir / "qv-rlx.ruv"), "Old t_pass\n");
    EXPECT_EQ(list_after_restart, std::vector<std::string>{"\033bgdefault\033fgdefaultOld"});
}

} // namespace

namespace {

// The shipped list of every test names only steps the program holds, and every step of the
// program is offered in it (the test-only steps of this suite start with "t_").
TEST(ShippedTestList, NamesEveryStepOfTheProgram) {
    const auto inp = std::filesystem::path(QVRLX_BIN).parent_path() / "QV-RLX.INP";
    const TestListFile file = ReadTestListFile(inp.string());
    ASSERT_TRUE(file.opened) << inp;
    EXPECT_TRUE(file.problems.empty());
    std::set<std::string> offered;
    for (const auto& e : file.entries) {
        EXPECT_NE(find_step(e.function), nullptr) << e.name << " " << e.function;
        offered.insert(e.function);
    }
    EXPECT_EQ(offered.size(), file.entries.size()) << "a step is offered twice";
    for (const auto& name : registered_steps()) {
        if (name.rfind("t_", 0) == 0) continue;
        EXPECT_TRUE(offered.count(name)) << name << " is not in QV-RLX.INP";
    }
    EXPECT_EQ(file.entries.front().name, "Initialize");
}

} // namespace
