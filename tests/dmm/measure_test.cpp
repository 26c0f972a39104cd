// The settled reading: window of five, over-range counting, the instrument rules, the hand held
// prompt, getLimits, and the measure-report-repeat pattern of the steps.
#include <cmath>
#include <limits>

#include "dmm/all_dmm_functions.h"
#include "dmm/measure_resistor.h"
#include "dmm_fixture.h"
#include "exec/ruv_sup.h"

namespace {

// One settling case: DMM kind, the mode given to measure_resistor, the scripted readings, the
// value it must return and how many reads it may take.
struct SettleCase {
    const char* name;
    int kind;
    int mode;
    std::vector<double> readings;
    double expected;
    int reads;
};

// Stands for a reading that is not a number.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// "never settles" shows the cap: after 30 alternating readings the 30th, 2, is returned and the
// trailing 9 is never read. The Agilent cases show its rules: 9.9e37 is overload and becomes 1e99
// after one read; a 0.0 short ends the measurement with 1e99 in modes 1 and 2 but is read past in
// modes 3 and 0. The NaN case ends after two reads with the DMM error value 2.0.
const SettleCase settle_cases[] = {
    {"settles within 10 percent", DMM_KIND_CUSTOM, 3, {10.0, 10.5, 9.8, 10.2, 10.1}, 10.1, 5},
    {"window restarts", DMM_KIND_CUSTOM, 3, {1, 2, 1, 1, 1, 1, 1, 1, 1, 1.05}, 1.05, 10},
    {"rounded to two decimals before the test", DMM_KIND_CUSTOM, 3, {0.904, 1.004, 1.0, 1.0, 1.0}, 1.0, 10},
    {"five over-range readings", DMM_KIND_CUSTOM, 3, {1e99}, 1e99, 5},
    {"negative reads as open", DMM_KIND_CUSTOM, 1, {-0.5}, 1e99, 5},
    {"five zeros count as settled", DMM_KIND_CUSTOM, 1, {0.0}, 0.0, 5},
    {"never settles: the 30th reading",
     DMM_KIND_CUSTOM,
     3,
     {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 9},
     2,
     30},
    {"Keithley: one reading", DMM_KIND_KE2015, 3, {12.34, 1, 1, 1, 1}, 12.34, 1},
    {"Agilent overload", DMM_KIND_HP34401, 3, {9.9e37, 1, 1, 1, 1}, 1e99, 1},
    {"Agilent short, mode 1 stops", DMM_KIND_HP34401, 1, {0.0, 1, 1, 1, 1}, 1e99, 1},
    {"Agilent short, mode 2 stops", DMM_KIND_HP34401, 2, {0.0, 1, 1, 1, 1}, 1e99, 1},
    {"Agilent short, mode 3 goes on", DMM_KIND_HP34401, 3, {0.0, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 5, 10},
    {"Agilent short, mode 0 goes on", DMM_KIND_HP34401, 0, {0.0, 0.0, 7, 7, 7, 7, 7, 7, 7, 7}, 7, 10},
    {"a reading that is not a number is a DMM error", DMM_KIND_CUSTOM, 3, {5, NaN}, 2.0, 2},
};

} // namespace

class MeasureTest : public DmmFixture {};

// ScriptedDmm::use resets the script and the read count for each case, so `reads` counts only that
// case.
TEST_F(MeasureTest, SettledReadingByCase) {
    start();
    for (const auto& c : settle_cases) {
        ScriptedDmm::use(c.kind, c.readings);
        double r = measure_resistor(c.mode, 0.0);
        EXPECT_DOUBLE_EQ(r, c.expected) << c.name;
        EXPECT_EQ(ScriptedDmm::reads, c.reads) << c.name;
    }
}

namespace {
// An in-house card whose read fails the way those back-ends report it: the flag, not the status.
int flagged_read(int, double* value) {
    *value = 0.0;
    // Reports the failure through the global flag alone, with status 0 and value 0.0.
    DMMERROR = 1;
    return 0;
}
} // namespace

TEST_F(MeasureTest, FailedReadStopsWithTheErrorValue) {
    start();
    selectedDMM = DMM_KIND_TVX880;
    // Installs flagged_read as the read function of the TVX880 kind.
    set_dmm_reader(DMM_KIND_TVX880, flagged_read);
    EXPECT_DOUBLE_EQ(measure_resistor(3, 0.0), R_DMM_ERROR);
    // The other kinds return status 2 and may leave a harmless-looking 0.0 behind, which must not
    // pass a contact limit.
    ScriptedDmm::use(DMM_KIND_CUSTOM, {0.0}, 2);
    // The third argument makes the scripted read return status 2 with 0.0; one read must be enough
    // to give the error value.
    EXPECT_DOUBLE_EQ(measure_resistor(3, 0.0), R_DMM_ERROR);
    EXPECT_EQ(ScriptedDmm::reads, 1);
    // A failure of the previous DMM does not stick to the next one.
    DMMERROR = 1;
    ScriptedDmm::use(DMM_KIND_CUSTOM, {4.2});
    // DMMERROR was left at 1, yet a good reading of 4.2 comes back, so the flag from before does
    // not fail this measurement.
    EXPECT_DOUBLE_EQ(measure_resistor(3, 0.0), 4.2);
}

// Each answer maps to a result: TRUE returns the expected value and sets DMM_HAND_state to 1,
// FALSE returns 1e99 and sets it to 0, and CANCEL returns -1.
TEST_F(MeasureTest, HandHeldPromptAnswers) {
    start();
    selectedDMM = DMM_KIND_HANDHELD;
    snprintf(SWITCHSTR1, sizeof SWITCHSTR1, "SCAN BANK1");
    snprintf(SWITCHSTR2, sizeof SWITCHSTR2, "CLOSE BANK1  1-1:1-1");
    ui_headless::QueuePopupAnswer("TRUE");
    EXPECT_DOUBLE_EQ(measure_resistor(1, 0.75), 0.75);
    EXPECT_EQ(DMM_HAND_state, 1);
    ui_headless::QueuePopupAnswer("FALSE");
    EXPECT_DOUBLE_EQ(measure_resistor(0, 1e35), 1e99);
    EXPECT_EQ(DMM_HAND_state, 0);
    ui_headless::QueuePopupAnswer("CANCEL");
    EXPECT_DOUBLE_EQ(measure_resistor(3, 100.0), -1.0);
    const auto& log = ui_headless::PopupLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].title, "measure with hand held DMM");
    EXPECT_EQ(log[0].text, "SCAN BANK1\n\nCLOSE BANK1  1-1:1-1\n\nexpected value: (LT) 0.750000\n\n"
                           "             TRUE or FALSE?");
    // Mode 0 shows the expected value as (GT), mode 1 as (LT) and mode 3 as "~".
    EXPECT_NE(log[1].text.find("expected value: (GT) "), std::string::npos);
    EXPECT_NE(log[2].text.find("expected value: ~ 100.000000"), std::string::npos);
}

// 100.0 is a closed contact with plus or minus 5 percent, 95 to 105, mode 1; 1e35 is an open path,
// low 1e35 and high 0, mode 0.
TEST_F(MeasureTest, GetLimits) {
    double expected = 0, low = 0, high = 0;
    int mode = -1, closed = -1;
    EXPECT_EQ(getLimits(100.0, &expected, &low, &high, &mode, &closed), 0);
    EXPECT_DOUBLE_EQ(expected, 100.0);
    EXPECT_DOUBLE_EQ(low, 95.0);
    EXPECT_DOUBLE_EQ(high, 105.0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(closed, 1);
    getLimits(1e35, &expected, &low, &high, &mode, &closed);
    EXPECT_DOUBLE_EQ(expected, 1e35);
    EXPECT_DOUBLE_EQ(low, 1e35);
    EXPECT_DOUBLE_EQ(high, 0.0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(closed, 0);
}

// Five readings of 5 settle at 5.0, above the limit of 1.0, so "FAIL detected" is answered REPEAT;
// the repeat reads 0.5 five times, making 10 reads, and passes.
TEST_F(MeasureTest, VerdictPatternRepeatsOnRequestAndReportsCancel) {
    start();
    PauseOnFail = 1;
    IGNORE_PAUSE_ON_FAIL = 0;
    // A failing contact, repeated once by the operator; the repeat passes and is confirmed.
    ScriptedDmm::use(DMM_KIND_CUSTOM, {5, 5, 5, 5, 5, 0.5});
    ui_headless::AddPopupRule("FAIL detected", "REPEAT");
    ui_headless::AddPopupRule("REPEAT ACTIVE", "YES");
    EXPECT_EQ(measure_and_report(3, 1.0, VERDICT_LT, 0.0, 1.0, "CLOSE K1", "#1\n"), 1);
    EXPECT_EQ(ScriptedDmm::reads, 10);
    EXPECT_DOUBLE_EQ(result, 0.5);
    EXPECT_EQ(pass_fail, 1);
    EXPECT_NE(results().find("REPEATED MEASUREMENT"), std::string::npos);

    // An open path that reads a contact fails, without a repeat when none is asked for.
    ui_headless::ClearPopupRules();
    ui_headless::AddPopupRule("FAIL detected", "YES");
    ScriptedDmm::use(DMM_KIND_CUSTOM, {0.3});
    // A reading of 0.3 on a path that must read above 1e35 fails after five reads, and the step
    // returns 0.
    EXPECT_EQ(measure_and_report(0, 1e35, VERDICT_GT, 1e35, 0.0, "OPEN K1", "#2\n"), 0);
    EXPECT_EQ(ScriptedDmm::reads, 5);

    // Switching to the hand held kind with a queued CANCEL makes the step return -1.
    selectedDMM = DMM_KIND_HANDHELD;
    ui_headless::QueuePopupAnswer("CANCEL");
    EXPECT_EQ(measure_and_report(3, 1.0, VERDICT_LT, 0.0, 1.0, "CLOSE K1", "#1\n"), -1);
    // Restored so that pausing on a fail does not carry into later tests.
    PauseOnFail = 0;
}
