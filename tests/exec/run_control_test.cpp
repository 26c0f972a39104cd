// RUN, STOP, loop mode, Stop on FAIL / ERROR, the list during a run, restart and state files.
#include <gtest/gtest.h>
#include <ostream>

#include "dmm/all_dmm_functions.h"
#include "exec/log_file.h"
#include "exec/param_setup.h"
#include "exec/ruv_sup.h"
#include "exec_fixture.h"
#include "qvclock/clock.h"
#include "relay/display_matrix.h"
#include "switch/init_matrix.h"
#include "test_name.h"

namespace {

using RunControl = ExecFixture;

// Incremented by count_life, which the registration below adds to the start-up hooks under 99, so
// lives counts start-ups.
int lives = 0; // start-ups seen, through the start-up hook table
void count_life() {
    ++lives;
}
const StartupHookRegistration life_counter(99, "count_life", count_life);

// Escape sequences that open a list entry's text: the background colour, plus a white foreground
// for red; plain sets both back to the defaults.
constexpr const char* green = "\033bg00FF00";
constexpr const char* yellow = "\033bgFFFF00";
constexpr const char* red = "\033fgFFFFFF\033bgFF0000";
constexpr const char* plain = "\033bgdefault\033fgdefault";

// The controls a run dims and undims again; STOP is not among them, so it stays usable during the
// run.
const std::initializer_list<int> run_dimmed_controls = {
    IVPUI_CLRBUTTON,   IVPUI_RUNALL,     IVPUI_RUNMODE,     IVPUI_LOGONOFF,   IVPUI_CLRRESULTS,
    IVPUI_STOPONERROR, IVPUI_STOPONFAIL, IVPUI_PAUSEONFAIL, IVPUI_EXITBUTTON, IVPUI_TESTTIME};

// RUN with no entry checked only shows the information popup: nothing starts and nothing is
// dimmed.
TEST_F(RunControl, RunWithNothingCheckedInformsAndLeavesControlsEnabled) {
    start("A t_pass\n");
    ui_headless::AddPopupRule("INFORMATION:", "ok");
    run();
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].text, "      NO Tests Selected");
    EXPECT_EQ(LastRun.started, 0);
    EXPECT_EQ(isRunning, 0);
    EXPECT_EQ(dimmed(IVPUI_RUNBUTTON), 0);
    for (int control : run_dimmed_controls)
        EXPECT_EQ(dimmed(control), 0) << control;
}

// t_cancel returns -1, which is neither a pass nor an error, so C is red and counted as failed:
// one pass, two failures (F and C), one error. The indicator takes the colour of the last result.
TEST_F(RunControl, ResultsColourTheEntriesAndTheIndicatorKeepsTheLast) {
    start("P t_pass\nF t_fail\nE t_error\nC t_cancel\nUnchecked t_pass\n");
    for (int i = 0; i < 4; ++i)
        check(i);
    run();
    EXPECT_EQ(item(0), std::string(green) + "P");
    EXPECT_EQ(item(1), std::string(red) + "F");
    EXPECT_EQ(item(2), std::string(yellow) + "E");
    EXPECT_EQ(item(3), std::string(red) + "C"); // any other result is a failure
    EXPECT_EQ(item(4), std::string(plain) + "Unchecked");
    EXPECT_EQ(led_colour(), VAL_RED); // the cancel came last
    EXPECT_EQ(LastRun.passed, 1);
    EXPECT_EQ(LastRun.failed, 2);
    EXPECT_EQ(LastRun.errors, 1);
    EXPECT_TRUE(item_checked(0)); // marks and colours stay until "clear all"
    ui_headless::PressButton(UI_Handle, IVPUI_CLRBUTTON);
    EXPECT_EQ(item(0), std::string(plain) + "P");
    EXPECT_FALSE(item_checked(0));
    EXPECT_EQ(TestSteps[0].selected, 0);
}

// The indicator follows the last result, not the worst one, so the error after the fail leaves it
// yellow.
TEST_F(RunControl, ErrorAfterFailLeavesIndicatorYellow) {
    start("F t_fail\nE t_error\n");
    check(0);
    check(1);
    run();
    EXPECT_EQ(led_colour(), VAL_YELLOW);
}

TEST_F(RunControl, ControlsAreDimmedDuringTheRunAndTheTimeIsShown) {
    start("S t_script\n");
    check(0);
    // The step runs in the middle of the run, so it checks the dimmed controls and the menu from
    // inside; its 2.5 s delay then becomes the test time shown.
    script_step = [&] {
        for (int control : run_dimmed_controls)
            EXPECT_EQ(dimmed(control), 1) << control;
        EXPECT_EQ(dimmed(IVPUI_STOPBUTTON), 0);
        int menu_dimmed = 0;
        GetMenuBarAttribute(UI_MenuBarHandle, RUV_MENU_OPTIONS, ATTR_DIMMED, &menu_dimmed);
        EXPECT_EQ(menu_dimmed, 1);
        EXPECT_EQ(isRunning, 1);
        EXPECT_STREQ(activeTest, "S");
        qvclock::Delay(2.5);
        return 1;
    };
    run();
    for (int control : run_dimmed_controls)
        EXPECT_EQ(dimmed(control), 0) << control;
    EXPECT_NEAR(TstTime, 2.5, 0.01);
    double shown = 0;
    GetCtrlVal(UI_Handle, IVPUI_TESTTIME, &shown);
    EXPECT_NEAR(shown, 2.5, 0.01);
}

TEST_F(RunControl, StopInsideAStepEndsTheRunAndWritesTheTrailer) {
    start("Long t_script\nAfter t_pass\n");
    set_log("stop.log", false);
    check(0);
    check(1);
    int polls = 0;
    script_step = [&] {
        // The press is only posted: ProcessSystemEvents delivers it. The step polls at most 1000
        // times for SDR and clears SDR itself before returning.
        ui_headless::PostPressButton(UI_Handle, IVPUI_STOPBUTTON);
        for (; polls < 1000; ++polls) {
            ProcessSystemEvents();
            if (SDR) {
                SDR = 0;
                return 1;
            }
        }
        return 0;
    };
    run();
    EXPECT_LT(polls, 1000);
    EXPECT_EQ(item(1), std::string(plain) + "After"); // never ran
    EXPECT_EQ(isRunning, 0);
    EXPECT_EQ(SDR, 0);
    EXPECT_NE(read_file(dir / "stop.log").find("PARAMETER SETTINGS SUMMARY"), std::string::npos);
}

// Closing the window during a run asks first: no keeps the run going, yes stops it after the
// current step and quits once the run has ended (before, the close box did nothing at all).
TEST_F(RunControl, ClosingTheWindowDuringARunAsksThenStopsAndQuits) {
    start("Long t_script\nAfter t_pass\n");
    check(0);
    check(1);
    // The first close during the step is answered "no", which must leave SDR at 0; the second is
    // answered "yes".
    ui_headless::QueuePopupAnswer("no");
    ui_headless::QueuePopupAnswer("yes");
    int sdr_after_no = -1;
    script_step = [&] {
        RUV_PanelClose(UI_Master_Handle, EVENT_CLOSE, nullptr, 0, 0);
        sdr_after_no = SDR;
        RUV_PanelClose(UI_Master_Handle, EVENT_CLOSE, nullptr, 0, 0);
        return SDR ? 1 : 0;
    };
    // run() is posted so that it runs inside RunUserInterface, whose loop the "yes" ends once the
    // run is over.
    ui_headless::PostAction([this] { run(); });
    EXPECT_EQ(RunUserInterface(), 0); // the program's loop was told to end
    EXPECT_EQ(sdr_after_no, 0);
    EXPECT_EQ(item(1), std::string(plain) + "After"); // never ran
    EXPECT_EQ(isRunning, 0);
    int asked = 0;
    for (const auto& popup : ui_headless::PopupLog())
        asked += popup.text == "A test run is in progress.\n\nStop the run and quit?";
    EXPECT_EQ(asked, 2);
}

// RUNS reads 0 during the first pass and counts finished passes, so the three passes see 0, 1 and
// 2, and the end shows 3.
TEST_F(RunControl, LoopCountThreeShowsOneTwoThree) {
    start("S t_script\n");
    check(0);
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, 3.0);
    EXPECT_EQ(dimmed(IVPUI_LOOPCOUNT), 0);
    std::vector<int> seen;
    script_step = [&] {
        seen.push_back(num(IVPUI_RUNS));
        return 1;
    };
    run();
    seen.push_back(num(IVPUI_RUNS));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

// Continuous mode sets LoopCount to -1 and dims the loop count; here only the STOP callback,
// called in the 25th pass, ends the run.
TEST_F(RunControl, ContinuousRunsUntilStop) {
    start("S t_script\n");
    check(0);
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_CONTINUE, 1.0);
    EXPECT_EQ(LoopCount, -1);
    EXPECT_EQ(dimmed(IVPUI_LOOPCOUNT), 1);
    int calls = 0;
    script_step = [&] {
        if (++calls == 25) RUV_Stop(UI_Handle, IVPUI_STOPBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        return 1;
    };
    run();
    EXPECT_EQ(calls, 25);
    EXPECT_EQ(num(IVPUI_RUNS), 25);
}

// ran counts the entries that ran; the fourth entry stays in plain colours exactly when the run
// ended early (ran < 4).
struct StopCase {
    const char* list;
    int control; // STOPONFAIL or STOPONERROR
    int ran;     // entries that ran before the run ended
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << "stop on control " << c.control << ", " << c.ran << " ran";
}

class StopOn : public ExecFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopOn, EndsTheRunAfterTheFirstSuchResultButNotOtherwise) {
    const StopCase& c = GetParam();
    start(c.list);
    for (int i = 0; i < 4; ++i)
        check(i);
    ui_headless::CommitValue(UI_Handle, c.control, 1.0);
    run();
    EXPECT_EQ(LastRun.passed + LastRun.failed + LastRun.errors, c.ran);
    EXPECT_EQ(item(3).find(plain) == 0, c.ran < 4);
}

// Under stop on fail a fail ends the run, and under stop on error an error does, each after the
// second entry; the other kind of result lets all four entries run.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopOn,
    ::testing::Values(StopCase{"A t_pass\nB t_fail\nC t_error\nD t_pass\n", IVPUI_STOPONFAIL, 2},
                      StopCase{"A t_pass\nB t_error\nC t_fail\nD t_pass\n", IVPUI_STOPONERROR, 2},
                      StopCase{"A t_pass\nB t_error\nC t_pass\nD t_pass\n", IVPUI_STOPONFAIL, 4},
                      StopCase{"A t_pass\nB t_fail\nC t_pass\nD t_pass\n", IVPUI_STOPONERROR, 4}),
    name_by([](const StopCase& c) {
        return std::string(c.control == IVPUI_STOPONFAIL ? "StopOnFail" : "StopOnError") + " ends after " +
               std::to_string(c.ran);
    }));

// Clicks on the list during a run are reverted: B stays checked and runs, and C stays unchecked
// and does not run.
TEST_F(RunControl, ListClicksDuringARunAreUndone) {
    start("A t_script\nB t_pass\nC t_pass\n");
    check(0);
    check(1);
    script_step = [&] {
        check(1); // uncheck a test that is still to run
        check(2); // check one that is not
        return 1;
    };
    run();
    EXPECT_TRUE(item_checked(1));
    EXPECT_FALSE(item_checked(2));
    EXPECT_EQ(item(1), std::string(green) + "B");
    EXPECT_EQ(item(2), std::string(plain) + "C");
    check(2); // after the run the list follows the operator again
    EXPECT_EQ(TestSteps[2].selected, 1);
}

// Clearing results empties the window and sets the indicator back to the colour it had after
// loading.
TEST_F(RunControl, ClearResultsEmptiesTheWindowAndRestoresTheIndicator) {
    start("F t_fail\n");
    const int loaded = led_colour();
    check(0);
    run();
    ReturnMessage("something\n");
    ui_headless::PressButton(UI_Handle, IVPUI_CLRRESULTS);
    EXPECT_EQ(results(), "");
    EXPECT_EQ(led_colour(), loaded);
}

TEST_F(RunControl, RestartAfterANewListKeepsEveryOtherSetting) {
    start("Old1 t_pass\nOld2 t_pass\n");
    check(1);
    ui_headless::CommitValue(UI_Handle, IVPUI_PAUSEONFAIL, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, 7.0);
    SetCtrlVal(UI_Handle, IVPUI_SEL_DMM, "SIMULATE");
    SetCtrlVal(UI_Handle, IVPUI_SEL_DMM_NUM, 1);
    ASSERT_TRUE(set_log_file_name((dir / "keep.log").string()));
    ui_headless::CommitValue(UI_Param_Handle, PARAM_PNL_Rcontact1, 0.55);
    SetStdioWindowSize(400, 800);
    restore_scr(); // the first call after start-up places the console window
    SetStdioWindowSize(400, 800);
    restore_scr(); // later calls read it back for the parameter file

    // UpdateTestlist set before shutdown makes the next start-up read the new list; the other
    // settings checked below come back through the state files, while loop mode and logging start
    // off.
    UpdateTestlist = 1;
    shutdown();
    start("New1 t_pass\nNew2 t_fail\nNew3 t_pass\n");

    int count = 0;
    GetNumListItems(UI_Handle, IVPUI_TEST_NAM, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(item(0), std::string(plain) + "New1");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(item_checked(i));
    int pause = 0;
    GetCtrlVal(UI_Handle, IVPUI_PAUSEONFAIL, &pause);
    EXPECT_EQ(pause, 1);
    EXPECT_EQ(num(IVPUI_LOOPCOUNT), 7);
    EXPECT_EQ(num(IVPUI_RUNMODE), 0); // loop and logging always start off
    EXPECT_EQ(Logging_Enabled, 0);
    EXPECT_EQ(selectedDMM, 1);
    EXPECT_EQ(std::string(Log_File), (dir / "keep.log").string());
    double r1 = 0, height = 0;
    GetCtrlVal(UI_Param_Handle, PARAM_PNL_Rcontact1, &r1);
    GetCtrlVal(UI_Param_Handle, PARAM_PNL_SCR_HEIGHT, &height);
    EXPECT_DOUBLE_EQ(r1, 0.55);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(UpdateTestlist, 0);
}

// ruv_run_program runs the whole program. The posted action saves a new list, sets UpdateTestlist
// and quits; the program then starts again in the same process, so the start-up hook runs twice
// and both state files are written.
TEST_F(RunControl, SavedNewListRestartsTheProgramWithinTheProcess) {
    write_file("qv-rlx.ruv", "Old t_pass\n");
    lives = 0;
    ui_headless::PostAction([&] {
        write_file("qv-rlx.ruv", "New t_pass\nNewer t_pass\n");
        UpdateTestlist = 1; // what "Define Test List" does after a save
        QuitUserInterface(0);
    });
    EXPECT_EQ(ruv_run_program(launch), 0);
    EXPECT_EQ(lives, 2);
    EXPECT_NE(read_file(dir / "ruv_eng.state").size(), 0u);
    EXPECT_NE(read_file(dir / "qv-rlx.par").size(), 0u);
}

TEST_F(RunControl, NoOrCorruptStateFilesGiveTheDefaults) {
    // Empty text, cut-off JSON, bytes with a NUL in them (the length 11 keeps the string from
    // ending at the NUL) and JSON of the wrong shape: each one must give the default DMM, module
    // and limits.
    const std::string contents[] = {"", "{ not json", std::string("\x00\xff\xfe garbage", 11),
                                    "{\"records\": 5}", "[1, 2, 3]"};
    for (const std::string& content : contents) {
        write_file("ruv_eng.state", content);
        write_file("qv-rlx.par", content);
        start("A t_pass\n");
        std::string dmm, module;
        GetCtrlVal(UI_Handle, IVPUI_SEL_DMM, &dmm);
        GetCtrlVal(UI_Handle, IVPUI_SEL_KORA, &module);
        EXPECT_EQ(dmm, "none");
        EXPECT_EQ(module, "none");
        double r8 = 0;
        GetCtrlVal(UI_Param_Handle, PARAM_PNL_Rcontact8_2, &r8);
        EXPECT_DOUBLE_EQ(r8, 3.5);
        // The program is shut down inside the loop so that a fresh start reads the next content;
        // started is cleared because that shutdown has already been done.
        ruv_shutdown(RuvLaunch{launch.program_path, "", false, false});
        started = false;
    }
}

TEST_F(RunControl, TitleNamesTheProgramAndTheVirtualBench) {
    // The variable is set only around start(), and the title then carries the virtual bench note.
    setenv("QVRLX_BENCH", "demo", 1);
    start("A t_pass\n");
    unsetenv("QVRLX_BENCH");
    std::string title;
    GetPanelAttribute(UI_Handle, ATTR_TITLE, &title);
    EXPECT_EQ(title, (dir / "qv-rlx").string() +
                         "      Quorvel Vuzuruziro Matrix & Muliplexer Test Tool    [VIRTUAL BENCH]");
}

} // namespace
