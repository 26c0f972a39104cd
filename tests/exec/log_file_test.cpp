// The log file within a run: header, trailer, overwrite and append, and files that fail.
#include <gtest/gtest.h>

#include "exec/log_file.h"
#include "exec/param_setup.h"
#include "exec/ruv_sup.h"
#include "exec_fixture.h"

namespace {

using LogFile = ExecFixture;

// Commits the values the way the operator's clicks would, so the panel callbacks fire: run mode 1
// is loop mode, and the loop count is the number of passes the next run() makes.
void loop(int passes) {
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, static_cast<double>(passes));
}

// Each pass writes less than the one before.
int shrinking_pass() {
    static int pass = 0;
    // The static counter outlives each run and test, so it restarts whenever LastRun shows no
    // passed step yet, and the passes of a run are numbered from 1.
    if (LastRun.passed == 0) pass = 0;
    ++pass;
    // Pass 1 writes 200 x's, pass 2 writes 100 and pass 3 writes none, so a later pass never
    // covers all the bytes of an earlier one.
    ReturnMessage("pass " + std::to_string(pass) + ":" + std::string(300 - 100 * pass, 'x') + "\n");
    return 1;
}

// setParameterValues() loads the limits the trailer prints; the log must open with the start line
// and end exactly with the trailer.
TEST_F(LogFile, HeaderAndParameterTrailerFrameThePass) {
    start("V t_pass\n");
    setParameterValues();
    set_log("run.log", false);
    check(0);
    run();
    const std::string log = read_file(dir / "run.log");
    const std::string start_line = "\n******************************\nStart: " + DateStr() + " ";
    EXPECT_EQ(log.rfind(start_line, 0), 0u) << log;
    EXPECT_NE(log.find("\nQV-RLX   Rev 2.4.2\nFinish : "), std::string::npos);
    const std::string trailer =
        "\n\n" + std::string(76, '*') +
        "\nPARAMETER SETTINGS SUMMARY\n"
        "Rcontact1: 0.50 Ohm\nRcontact2: 0.60 Ohm\nRcontact4: 0.90 Ohm\nRcontact8: 1.75 Ohm\n"
        "Min Risolation: 62.00 Ohm\nMax Risolation: 66.00 Ohm\n"
        "Min Risolation Dual Bus: 45.00 Ohm\nMax Risolation Dual Bus: 50.00 Ohm\n"
        "Min Risolation Mux Bank1: 97.00 Ohm\nMax Risolation Mux Bank1: 103.00 Ohm\n"
        "Min Risolation Mux Bank2: 45.00 Ohm\nMax Risolation Mux Bank2: 49.00 Ohm\n"
        "Min Risolation Mux Bank3: 97.00 Ohm\nMax Risolation Mux Bank3: 103.00 Ohm\n"
        "Min Risolation Mux Bank4: 45.00 Ohm\nMax Risolation Mux Bank4: 49.00 Ohm\n"
        "Min Risolation Uncommitted: 98.00 Ohm\nMax Risolation Uncommitted: 102.00 Ohm\n"
        "Tributary Daisy Chain Module Tolerance: 5.0%\n"
        "Tributary Daisy Chain Module Offset: 0.00 Ohm\nDMM wait: 0 ms\n";
    // Guards the substr below, whose start position would wrap around if the log were shorter than
    // the trailer.
    ASSERT_GE(log.size(), trailer.size());
    EXPECT_EQ(log.substr(log.size() - trailer.size()), trailer);
}

// In overwrite mode each pass rewrites the file from its start, so three passes leave one header
// and only the text of pass 3.
TEST_F(LogFile, OverwriteModeLeavesOnlyTheLastPass) {
    start("V t_script\n");
    script_step = shrinking_pass;
    set_log("loop.log", false);
    loop(3);
    check(0);
    run();
    const std::string log = read_file(dir / "loop.log");
    EXPECT_EQ(count_of(log, "Start: "), 1);
    EXPECT_EQ(count_of(log, "pass "), 1);
    EXPECT_NE(log.find("pass 3:"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 15), "DMM wait: 0 ms\n"); // no tail of an earlier, longer pass
}

// Append mode keeps what the file held before the run and adds a header and a trailer for each of
// the two passes.
TEST_F(LogFile, AppendModeKeepsEveryPassAndEarlierRuns) {
    write_file("app.log", "earlier run\n");
    start("V t_script\n");
    script_step = shrinking_pass;
    set_log("app.log", true);
    loop(2);
    check(0);
    run();
    const std::string log = read_file(dir / "app.log");
    EXPECT_EQ(log.rfind("earlier run\n", 0), 0u);
    EXPECT_EQ(count_of(log, "Start: "), 2);
    EXPECT_EQ(count_of(log, "PARAMETER SETTINGS SUMMARY"), 2);
}

TEST_F(LogFile, FileThatCannotBeOpenedStopsTheRunBeforeItStarts) {
    start("V t_pass\n");
    // A file in a directory that does not exist cannot be opened; the popup rule answers the error
    // box this raises.
    set_log("no-such-dir/x.log", false);
    ui_headless::AddPopupRule("ERROR:", "ok");
    check(0);
    run();
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].title, "        ERROR:");
    EXPECT_EQ(ui_headless::PopupLog()[0].text, "Unable To Open Log File");
    // The run is refused before anything starts: no step is counted, RUN stays enabled and the
    // entry keeps the default colours.
    EXPECT_EQ(LastRun.started, 0);
    EXPECT_EQ(dimmed(IVPUI_RUNBUTTON), 0);
    EXPECT_EQ(item(0), "\033bgdefault\033fgdefaultV");
}

TEST_F(LogFile, FullDiskIsReportedOnceAndTheRunGoesOn) {
    start("V t_script\nW t_pass\n");
    // The file opens, but every write to /dev/full fails with no space left; the name is set
    // directly, and logging is switched on by the commit below.
    ASSERT_TRUE(set_log_file_name("/dev/full"));
    ui_headless::CommitValue(UI_Handle, IVPUI_LOGONOFF, 1.0);
    check(0);
    check(1);
    script_step = [] {
        for (int i = 0; i < 5; ++i)
            ReturnMessage("line " + std::to_string(i) + "\n");
        return 1;
    };
    run();
    const std::string shown = results();
    EXPECT_EQ(count_of(shown, "LOG FILE ERROR"), 1);
    EXPECT_NE(shown.find("/dev/full"), std::string::npos);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(shown.find("line " + std::to_string(i) + "\n"), std::string::npos);
    EXPECT_EQ(item(1), "\033bg00FF00W");
    // After the failed writes the log handle is closed and cleared, while the steps' text still
    // reaches the window and the second step still passes.
    EXPECT_EQ(Log_FileID, nullptr);
}

TEST_F(LogFile, LoggingNeedsAFileName) {
    start("V t_pass\n");
    ui_headless::AddPopupRule("Data Logging", "ok");
    ui_headless::CommitValue(UI_Handle, IVPUI_LOGONOFF, 1.0);
    // Switching logging on without a log file name is turned back off and explained by a popup.
    EXPECT_EQ(num(IVPUI_LOGONOFF), 0);
    EXPECT_EQ(Logging_Enabled, 0);
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].text,
              "no logfile selected,\n please select logfile first, use menu OPTIONS");
}

// The chooser's answer sets the log name and a summary name ending in .sum; a chosen .sum name
// gets .log appended so the two files differ, and a cancel keeps the last name.
TEST_F(LogFile, ChosenFileGivesTheSummaryNameAndCancelKeepsTheOldOne) {
    start("V t_pass\n");
    ui_headless::QueuePopupAnswer("text:" + (dir / "results.log").string());
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_LOGFILE);
    std::string log, sum;
    GetCtrlVal(UI_Handle, IVPUI_LOGFILENAME, &log);
    GetCtrlVal(UI_Handle, IVPUI_SUMFILENAME, &sum);
    EXPECT_EQ(log, (dir / "results.log").string());
    EXPECT_EQ(sum, (dir / "results.sum").string());
    ui_headless::QueuePopupAnswer("text:" + (dir / "night.sum").string()); // would be its own summary
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_LOGFILE);
    EXPECT_EQ(std::string(Log_File), (dir / "night.sum.log").string());
    ui_headless::QueuePopupAnswer("cancel");
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_LOGFILE);
    EXPECT_EQ(std::string(Log_File), (dir / "night.sum.log").string());
}

} // namespace
