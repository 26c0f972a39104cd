// Rcard_Calibration on the virtual bench.
#include <fmt/format.h>
#include <ostream>

#include "dmm/all_dmm_functions.h"
#include "dmm/test_customDMMdll.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "rcard_fixture.h"
#include "switch/find_modules.h"
#include "switch/init_instruments.h"
#include "test_name.h"
#include "ui/ui.h"

namespace {

using Calibration = RcardBench;

TEST_F(Calibration, Variant1RunsEveryPointOfEveryChannelAndRenewsTheDates) {
    open_card("KM-555-2");
    int inputs = 0, outputs = 0;
    ASSERT_EQ(qvsw_getSubCounts(qvsw_handle, &inputs, &outputs), 0);
    EXPECT_EQ(outputs, 9); // the nine channels and no routing sub-unit
    answer({"yes"});
    EXPECT_EQ(step("Rcard_Calibration"), 1);
    const std::string text = results();
    EXPECT_EQ(count(text, "\nPASS\n"), 9 * 19);
    EXPECT_EQ(count(text, "FAIL"), 0);
    EXPECT_NE(text.find("calibration cable assembly KM-913-2\n"), std::string::npos);
    EXPECT_NE(
        text.find("\nch1 User Calibration Date 2013 day:200 interval:365\n Factory Calibration Date 2012 "
                  "day:150 interval:365\n"),
        std::string::npos);
    EXPECT_NE(text.find("\nch1 Short\nPASS\n"), std::string::npos);
    EXPECT_NE(text.find("\nch9 Rvalue18 set 13500.000 - get 13500.000\nPASS\n"), std::string::npos);
    EXPECT_NE(text.find("\nch1 Rvalue2 set 2.150 - get 2.125\n"), std::string::npos); // the card's steps
    EXPECT_NE(text.find("\nUpdated User Calibration Date (all channels) "), std::string::npos);
    // The card's own accuracy is complete: the only question is the date.
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(
        ui_headless::PopupLog()[0].text.rfind(
            "Calibration PASSED\n\nwould you like to update the current User Calibration Date?\n\n 2013 "
            "day:200 interval:365\n",
            0),
        0u);
    for (int c = 1; c <= 9; ++c) {
        int year = 0, day = 0, interval = 0;
        ASSERT_EQ(qvsw_readCalibrationDate(qvsw_handle, c, QVSW_STORE_USER, &year, &day, &interval), 0);
        EXPECT_GT(year, 2013) << c;
        EXPECT_EQ(interval, 365);
    }
}

TEST_F(Calibration, DriftedChannelFailsUntilAdjusted) {
    open_card("KM-555-2", drift(3, 1.0));
    EXPECT_EQ(step("Rcard_Calibration"), 0);
    std::string text = results();
    EXPECT_NE(text.find("\nch3 Short\n********** FAIL **********\n"), std::string::npos);
    EXPECT_NE(text.find("\nch3 Rvalue1 set 2.000 - get 2.000\n********** FAIL **********\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nch4 Rvalue1 set 2.000 - get 2.000\nPASS\n"),
              std::string::npos); // the loop goes on
    EXPECT_TRUE(ui_headless::PopupLog().empty()) << "the date update is offered only after a clean run";

    answer({"Single Channel", "text:3", "ok"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 1);
    EXPECT_EQ(qvsw_initialized, 0);
    EXPECT_NE(results().find("\n...data stored in User Store\n"), std::string::npos);

    ui_headless::AddPopupRule("Init", "ok");
    ASSERT_EQ(init_instruments(), 1);
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    answer({"yes"});
    EXPECT_EQ(step("Rcard_Calibration"), 1);
    EXPECT_EQ(count(results(), "FAIL"), 0);
    EXPECT_NE(results().find("\nUpdated User Calibration Date (all channels) "), std::string::npos);
}

// DMMs that report what the bench DMM reads, scaled or replaced.
template <int Num, int Den> int scaled_read(int dmm, double* value) {
    const int status = call_read_DMM_custom(dmm, value);
    if (*value < 1e35) *value = *value * Num / Den;
    return status;
}
int constant_read(int, double* value) {
    *value = 0.09; // a DMM stuck on one small value
    return 1;
}

// What a channel reads and how the step judges it: a reading counts in ohms, or in kilo-ohms
// (the only other unit a DMM reports in); no other factor may carry it into a window.
struct ReadingCase {
    const char* name;
    const char* fault; // bench fault of the card ("" = none)
    int (*read)(int, double*);
    int result;
    int fails; // failed points of the 9 channels of 19 points
};
void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}
class Readings : public RcardBench, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(Readings, AreJudgedInOhms) {
    const ReadingCase c = GetParam();
    open_card("KM-555-2", c.fault);
    if (c.read) set_dmm_reader(DMM_KIND_CUSTOM, c.read);
    answer({"no"});
    EXPECT_EQ(step("Rcard_Calibration"), c.result);
    const std::string text = results();
    EXPECT_EQ(count(text, "\n********** FAIL **********\n"), c.fails);
    EXPECT_EQ(count(text, "\nPASS\n"), 9 * 19 - c.fails);
    EXPECT_EQ(popups("Calibration").size(), c.result == 1 ? 1u : 0u)
        << "the date update after a clean run only";
}
// 0.5 % above the value fails the eight points of KM-555-2 above 83 ohm (0.2 % + 0.25 ohm) on
// every channel, in ohms and in kilo-ohms alike.
INSTANTIATE_TEST_SUITE_P(
    Dmms, Readings,
    ::testing::Values(
        ReadingCase{"ohm", "", nullptr, 1, 0}, ReadingCase{"kilo_ohm", "", scaled_read<1, 1000>, 1, 0},
        ReadingCase{"kilo_ohm_0_1_percent_high", "", scaled_read<1001, 1000000>, 1, 0},
        ReadingCase{"ohm_0_5_percent_high", "", scaled_read<1005, 1000>, 0, 9 * 8},
        ReadingCase{"kilo_ohm_0_5_percent_high", "", scaled_read<1005, 1000000>, 0, 9 * 8},
        ReadingCase{"shorted_channel", R"({"kind": "welded", "subunit": 3, "channel": 1})", nullptr, 0, 18},
        ReadingCase{"open_channel", R"({"kind": "open", "subunit": 3, "channel": 1})", nullptr, 0, 19},
        ReadingCase{"constant_0_09_ohm", "", constant_read, 0, 9 * 18}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Calibration, ShortedChannelFailsEveryPointButTheShort) {
    open_card("KM-555-2", R"({"kind": "welded", "subunit": 3, "channel": 1})");
    EXPECT_EQ(step("Rcard_Calibration"), 0);
    const std::string text = results();
    EXPECT_NE(text.find("\nch3 Short\nPASS\n"), std::string::npos);
    // The channel reads its cable (0.001 ohm): 1 ohm as kilo-ohms, far below 13500.
    EXPECT_NE(text.find("\nch3 Rvalue18 set 13500.000 - get 13500.000\n********** FAIL **********\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nch4 Rvalue18 set 13500.000 - get 13500.000\nPASS\n"), std::string::npos);
}

class AccuracyQuestion : public RcardBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(AccuracyQuestion, CardWithoutAccuracyDataAsksForTheVariantsValues) {
    open_card("KM-765-1", R"({"kind": "no_accuracy"})"); // two channels routed by sub-unit 3
    const bool yes = std::string(GetParam()) == "yes";
    answer({GetParam(), "no"});
    EXPECT_EQ(step("Rcard_Calibration"), yes ? 1 : 2);
    ASSERT_FALSE(ui_headless::PopupLog().empty());
    EXPECT_EQ(ui_headless::PopupLog()[0].title, "Calibration");
    EXPECT_EQ(
        ui_headless::PopupLog()[0].text,
        "Accuracy +/-0.000000%  +/-0.000000 Ohm\n\nresistor card has missing stored precision data\n\nwould "
        "you like to use the following?\n\nAccuracy +/-0.080000%  +/-0.070000 Ohm\n\n");
    EXPECT_EQ(count(results(), "\nPASS\n"), yes ? 2 * 43 : 0);
}
INSTANTIATE_TEST_SUITE_P(Answers, AccuracyQuestion, ::testing::Values("yes", "no"), name_by_text);

// A value the card cannot take, with and without Pause on FAIL.
struct RefusedCase {
    int pause;
    const char* reply;
    int result;
    bool goesOn;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << "pause " << c.pause << " reply '" << c.reply << "'";
}
class RefusedValue : public RcardBench, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValue, IsAFailedPoint) {
    const RefusedCase c = GetParam();
    open_card("KM-555-2", R"({"kind": "refuses", "subunit": 2, "ohms": 2.4})");
    PauseOnFail = c.pause;
    if (c.pause) answer({c.reply});
    Stop_Testing = 1;
    EXPECT_EQ(step("Rcard_Calibration"), c.result);
    // YES ends the run there; the request does not linger to stop the next step at its start.
    EXPECT_EQ(Stop_Testing, c.goesOn ? 1 : 0);
    EXPECT_EQ(SDR, 0);
    const std::string text = results();
    EXPECT_NE(
        text.find("\nch2 Rvalue3 set 2.400 \n********** FAIL **********\nthe resistance value cannot be set "
                  "on this card\n\nWould you like to stop?"),
        std::string::npos);
    EXPECT_EQ(popups("Set Resistance").size(), c.pause ? 1u : 0u);
    EXPECT_EQ(text.find("\nch2 Rvalue4 set 2.750") != std::string::npos, c.goesOn);
    EXPECT_EQ(text.find("\nch9 Short") != std::string::npos, c.goesOn);
    EXPECT_EQ(text.find("\n***** Calibration STOPPED on user request *****\n") != std::string::npos,
              !c.goesOn);
    EXPECT_TRUE(popups("Calibration").empty()) << "no date update after a failure or a stop";
}
INSTANTIATE_TEST_SUITE_P(PauseOnFail, RefusedValue,
                         ::testing::Values(RefusedCase{0, "", 0, true}, RefusedCase{1, "no", 0, true},
                                           RefusedCase{1, "yes", 2, false}),
                         [](const auto& info) {
                             return info.param.pause ? std::string("pause_") + info.param.reply
                                                     : std::string("off");
                         });

} // namespace
