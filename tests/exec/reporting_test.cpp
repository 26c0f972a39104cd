// The verdict on a measurement: modes at their limits, number formats, short mode, pauses.
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "dmm/all_dmm_functions.h"
#include "exec/ruv_format.h"
#include "exec/ruv_sup.h"
#include "exec_fixture.h"
#include "qvclock/clock.h"
#include "relay/display_matrix.h"
#include "switch/init_matrix.h"
#include "test_name.h"

namespace {

// Every comparison with NaN is false, so such a reading fails whichever limit applies.
constexpr double nan_reading = std::numeric_limits<double>::quiet_NaN();

// In the table, mode 0 checks only the low limit (GT), mode 1 checks both (IR) and mode 2 checks
// only the high limit (LT); rcard picks the one-line, three-decimal layout, and limits is the text
// expected between the verdict and the "#16" line.
struct VerdictCase {
    short mode;
    double measured, lo, hi;
    int rcard;
    bool pass;
    const char* limits;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " measured " << c.measured << " in [" << c.lo << ", " << c.hi << "]";
}

class Verdict : public ExecFixture, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdict, JudgesAndWritesTheLimits) {
    const VerdictCase& c = GetParam();
    start("A t_pass\n");
    // Pause on fail and repeat are cleared, so a failing case writes its verdict without a popup.
    PauseOnFail = 0;
    REPEAT_ACTIVE = 0;
    isRcard = c.rcard;
    short cell = -1;
    // A return of 0 means no repeat was asked for; the cell receives 1 for a pass and 0 for a
    // fail.
    EXPECT_EQ(ReturnSwitchResult(c.mode, c.measured, c.lo, c.hi, "path X1-Y1", "#16\n", &cell), 0);
    EXPECT_EQ(cell, c.pass ? 1 : 0);
    const std::string verdict = c.pass ? "PASS" : "********** FAIL **********";
    EXPECT_EQ(results(), "path X1-Y1\n" + verdict + "\n" + c.limits + "#16\n\n");
}

// The limits are inclusive: 0.5 against a high limit of 0.5 passes while 0.5001 fails, though both
// print as 0.50. Against the 1e35 low limit, 999.5 prints in fixed point while 1000 prints as
// 1.00e+03.
INSTANTIATE_TEST_SUITE_P(
    AtTheLimits, Verdict,
    ::testing::Values(
        VerdictCase{2, 0.5, 0, 0.5, 0, true, "(LT)HiLimit: 0.50 Ohm\nMeas: 0.50 Ohm\n"},
        VerdictCase{2, 0.5001, 0, 0.5, 0, false, "(LT)HiLimit: 0.50 Ohm\nMeas: 0.50 Ohm\n"},
        VerdictCase{0, 62.0, 62.0, 0, 0, true, "(GT)LoLimit: 62.00 Ohm\nMeas: 62.00 Ohm\n"},
        VerdictCase{0, 61.99, 62.0, 0, 0, false, "(GT)LoLimit: 62.00 Ohm\nMeas: 61.99 Ohm\n"},
        VerdictCase{0, 1e35, 1e35, 0, 0, true, "(GT)LoLimit: 1.00e+35 Ohm\nMeas: 1.00e+35 Ohm\n"},
        VerdictCase{0, 999.5, 1e35, 0, 0, false, "(GT)LoLimit: 1.00e+35 Ohm\nMeas: 999.50 Ohm\n"},
        VerdictCase{0, 1000, 1e35, 0, 0, false, "(GT)LoLimit: 1.00e+35 Ohm\nMeas: 1.00e+03 Ohm\n"},
        VerdictCase{1, 97, 97, 103, 0, true,
                    "(IR)LoLimit: 97.00 Ohm\n     HiLimit: 103.00 Ohm\nMeas: 97.00 Ohm\n"},
        VerdictCase{1, 103, 97, 103, 0, true,
                    "(IR)LoLimit: 97.00 Ohm\n     HiLimit: 103.00 Ohm\nMeas: 103.00 Ohm\n"},
        VerdictCase{1, 103.01, 97, 103, 0, false,
                    "(IR)LoLimit: 97.00 Ohm\n     HiLimit: 103.00 Ohm\nMeas: 103.01 Ohm\n"},
        VerdictCase{1, 100, 99.9, 100.1, 1, true, "LoLimit:99.900  HiLimit:100.100  Meas:100.000 Ohm\n"},
        VerdictCase{2, 0.4, 0, 0.5, 1, true, "HiLimit:0.500  Meas:0.400 Ohm\n"},
        // A reading that is not a number, or a mode no step uses, never passes.
        VerdictCase{0, nan_reading, 62, 0, 0, false, "(GT)LoLimit: 62.00 Ohm\nMeas: nan Ohm\n"},
        VerdictCase{1, nan_reading, 97, 103, 0, false,
                    "(IR)LoLimit: 97.00 Ohm\n     HiLimit: 103.00 Ohm\nMeas: nan Ohm\n"},
        VerdictCase{2, nan_reading, 0, 0.5, 0, false, "(LT)HiLimit: 0.50 Ohm\nMeas: nan Ohm\n"},
        VerdictCase{7, 1.0, 0, 2, 0, false, "(unknown verdict mode 7)\nMeas: 1.00 Ohm\n"},
        // An open path reads over range: the fixed-point format turns to scientific notation.
        VerdictCase{2, 1e99, 0, 0.5, 0, false, "(LT)HiLimit: 0.50 Ohm\nMeas: 1.00e+99 Ohm\n"},
        VerdictCase{1, 1e99, 97, 103, 0, false,
                    "(IR)LoLimit: 97.00 Ohm\n     HiLimit: 103.00 Ohm\nMeas: 1.00e+99 Ohm\n"},
        VerdictCase{0, 1e99, 62, 0, 0, true, "(GT)LoLimit: 62.00 Ohm\nMeas: 1.00e+99 Ohm\n"},
        VerdictCase{2, 9.9e37, 0, 0.5, 1, false, "HiLimit:0.500  Meas:9.900e+37 Ohm\n"}),
    name_by([](const VerdictCase& c) {
        char name[80];
        // %g keeps the reading short, giving for example "mode 2 reading 0.5001 fails"; snprintf
        // cuts any name at 79 characters.
        std::snprintf(name, sizeof name, "mode %d reading %g %s%s", c.mode, c.measured,
                      c.pass ? "passes" : "fails", c.rcard ? " resistor card" : "");
        return std::string(name);
    }));

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

// 999999999999999, just under 1e15, still prints with two decimals, while 1e20 and larger print in
// scientific notation with the same number of decimals; 10.456 rounds to 10.46.
TEST(FixedPointFormat, FollowsTheRunTimeRule) {
    const FixedCase cases[] = {
        {1e99, 2, "1.00e+99"},
        {1e35, 2, "1.00e+35"},
        {9.9e37, 2, "9.90e+37"},
        {-1e20, 1, "-1.0e+20"},
        {999999999999999.0, 2, "999999999999999.00"},
        {10.456, 2, "10.46"},
        {0.0, 2, "0.00"},
        {-3.14159, 3, "-3.142"},
        {5.0, 1, "5.0"},
        {nan_reading, 2, "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.value;
}

using Reporting = ExecFixture;

TEST_F(Reporting, BordersNameTheStep) {
    start("A t_pass\n");
    // activeTest is the name the begin border reports; snprintf keeps the copy within the array.
    std::snprintf(activeTest, sizeof activeTest, "%s", "Contact_Test");
    begin_border("CONTACT");
    end_border("CONTACT");
    EXPECT_EQ(results(), "\n*****  BEGIN CONTACT TEST  *****\ncalling test step:Contact_Test\n\n"
                         "\n*****   END CONTACT TEST   *****\n");
}

TEST_F(Reporting, ShortModeWritesFiftyDashesALineAndFailuresInFull) {
    start("A t_pass\n");
    PauseOnFail = 0;
    // tick_cnt is global, so it is set to 0 before this count of passes starts.
    tick_cnt = 0;
    ui_headless::CommitValue(UI_Handle, IVPUI_DISABLE_PASS_RESULTS, 1.0);
    short cell = 0;
    for (int i = 0; i < 120; ++i) {
        // Passes 0 to 49 fill the first line with 50 dashes, and passes 50 to 59 write 10 more.
        // The failure then follows in full, and the remaining 60 passes write 40 dashes to
        // complete that line of 50, then 20 on the next.
        if (i == 60) ReturnSwitchResult(2, 2.0, 0, 1.0, "K7", "#1\n", &cell);
        ReturnSwitchResult(2, 0.5, 0, 1.0, "K7", "#1\n", &cell);
    }
    const std::string failure =
        "K7\n********** FAIL **********\n(LT)HiLimit: 1.00 Ohm\nMeas: 2.00 Ohm\n#1\n\n";
    EXPECT_EQ(results(), std::string(50, '-') + "\n" + std::string(10, '-') + failure + std::string(40, '-') +
                             "\n" + std::string(20, '-'));
}

TEST_F(Reporting, DisableCheckBoxesExcludeEachOther) {
    start("A t_pass\n");
    ui_headless::CommitValue(UI_Handle, IVPUI_DISABLE_PASS_RESULTS, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_DISABLE_RESULTS, 1.0);
    EXPECT_EQ(num(IVPUI_DISABLE_PASS_RESULTS), 0);
    ui_headless::CommitValue(UI_Handle, IVPUI_DISABLE_PASS_RESULTS, 1.0);
    EXPECT_EQ(num(IVPUI_DISABLE_RESULTS), 0);
}

// Disabling all results empties only the window; the log file still gets every message.
TEST_F(Reporting, DisableAllStillLogsEverything) {
    start("V t_script\n");
    set_log("all.log", false);
    ui_headless::CommitValue(UI_Handle, IVPUI_DISABLE_RESULTS, 1.0);
    check(0);
    script_step = [] {
        ReturnMessage("measured something\n");
        return 1;
    };
    run();
    EXPECT_EQ(results(), "");
    EXPECT_NE(read_file(dir / "all.log").find("measured something\n"), std::string::npos);
}

// Two failing verdicts per pass.
int two_failures() {
    for (int i = 0; i < 2; ++i) {
        // ReturnSwitchResult returns 1 when the operator asks to repeat, and the same failing
        // reading is then judged again; pass_fail holds the last verdict, which the step returns.
        while (ReturnSwitchResult(2, 5.0, 0, 1.0, "K1", "#1\n", &pass_fail) == 1) {
        }
    }
    return pass_fail;
}

int fail_popups() {
    int n = 0;
    for (const auto& popup : ui_headless::PopupLog())
        n += popup.title == "FAIL detected";
    return n;
}

// The first run loops two passes with pause on fail, and "no" at the first failure stops the
// pauses for the other three. The second run is one pass, pauses again and shows both failures,
// answered "yes", making three popups in all.
TEST_F(Reporting, NoStopsPausingForTheRestOfTheRunAndTheNextRunPausesAgain) {
    start("V t_script\n");
    check(0);
    script_step = two_failures;
    ui_headless::CommitValue(UI_Handle, IVPUI_PAUSEONFAIL, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, 2.0);
    ui_headless::QueuePopupAnswer("no");
    run();
    EXPECT_EQ(fail_popups(), 1); // four failures over two passes, one pause
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 0.0);
    ui_headless::QueuePopupAnswer("yes");
    ui_headless::QueuePopupAnswer("yes");
    run();
    EXPECT_EQ(fail_popups(), 3);
}

// The first reading, 5.0, fails and the pause is answered "repeat", so the step measures again.
// The second reading, 0.3, passes and appears in a REPEAT ACTIVE popup, and the results report the
// 3 s delay as the time since the last pause.
TEST_F(Reporting, RepeatThenPassIsShownAsRepeatActive) {
    start("V t_script\n");
    check(0);
    int measurements = 0;
    script_step = [&] {
        double reading = 0;
        do {
            reading = measurements++ == 0 ? 5.0 : 0.3;
            qvclock::Delay(3.0);
        } while (ReturnSwitchResult(2, reading, 0, 1.0, "K1", "#1\n", &pass_fail) == 1);
        return static_cast<int>(pass_fail);
    };
    ui_headless::CommitValue(UI_Handle, IVPUI_PAUSEONFAIL, 1.0);
    ui_headless::QueuePopupAnswer("repeat");
    ui_headless::QueuePopupAnswer("yes");
    run();
    EXPECT_EQ(measurements, 2);
    const auto& popups = ui_headless::PopupLog();
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].title, "FAIL detected");
    EXPECT_EQ(popups[0].text, "K1\n********** FAIL **********\n\n(LT)HiLimit: 1.00 Ohm\nMeas: 5.00 Ohm\n\n"
                              "\ncontinue PAUSE on FAIL?\n\n(NO disables PAUSE on FAIL)\n");
    EXPECT_EQ(popups[1].title, "REPEAT ACTIVE");
    EXPECT_NE(popups[1].text.find("K1\nPASS\n"), std::string::npos);
    EXPECT_NE(results().find("\n----- REPEATED MEASUREMENT -----\n(3.00 s since last pause)\nK1\nPASS\n"),
              std::string::npos);
    EXPECT_EQ(REPEAT_ACTIVE, 0);
    EXPECT_EQ(item(0), "\033bg00FF00V");
}

TEST_F(Reporting, StatusLineShowsAndHides) {
    start("A t_pass\n");
    // The second argument shows (1) or hides (0) the status line.
    UIpopup("detecting PXI modules...", 1);
    std::string text;
    int visible = 0;
    GetCtrlVal(UI_Handle, IVPUI_POPUP, &text);
    GetCtrlAttribute(UI_Handle, IVPUI_POPUP, ATTR_VISIBLE, &visible);
    EXPECT_EQ(text, "detecting PXI modules...");
    EXPECT_EQ(visible, 1);
    UIpopup("", 0);
    GetCtrlAttribute(UI_Handle, IVPUI_POPUP, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
}

} // namespace
