// Rcard_CalAdjustment on the virtual bench.
#include <fstream>

#include "dmm/all_dmm_functions.h"
#include "dmm/test_customDMMdll.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "qvsw/qvsw.h"
#include "rcard_fixture.h"
#include "switch/find_modules.h"
#include "ui/ui.h"

namespace {

using Adjustment = RcardBench;
// Every reading through the bench includes this lead resistance, so a measured short stores
// exactly kLead.
constexpr double kLead = 0.001; // the bench's cable to the DMM

TEST_F(Adjustment, SingleChannelAsksAgainUntilTheNumberIsAChannel) {
    open_card("KM-555-2"); // nine channels
    answer({"Single Channel", "text:0", "Single Channel", "text:10", "Single Channel", "text:abc",
            "Single Channel", "text:3x", "Single Channel", "text:", "Single Channel", "text: 3 ", "ok"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 1);
    // Each of the five rejected entries (0, 10 on a nine-channel card, abc, 3x, empty) costs a
    // choice popup and a number popup. The sixth pair accepts " 3 " despite its spaces, and the
    // closing popup adds one more: 6 * 2 + 1 = 13.
    EXPECT_EQ(popups("Calibration").size(), 6u * 2 + 1);
    EXPECT_EQ(popups("Calibration")[0],
              "Which channel to adjust?\n\nEnter channel number (1..9) or select All");
    const std::string text = results();
    EXPECT_EQ(count(text, "\nCalibrating ch"), 1);
    EXPECT_NE(
        text.find("\nCalibrating ch3... all values in Ohm\n *factory data | #previous data | raw data | "
                  "store data"),
        std::string::npos);
    // Indexes run from 00 to 17 for the card's 18 points.
    EXPECT_NE(text.find("\nidx17    *"), std::string::npos);
    EXPECT_EQ(text.find("\nidx18"), std::string::npos); // the card has 18 points
    // After the step the instruments are closed, so a following step needs Initialize again.
    EXPECT_EQ(qvsw_initialized, 0) << "the instruments are closed at the end";
    EXPECT_EQ(popups("Calibration").back(),
              "Adjustment procedure finished,\n         please perform a re-verification!");
}

// The bench DMM, and one that reports in kilo-ohms as an autoranging DMM does on its upper ranges:
// the card takes ohms from both.
int kilo_ohm_read(int dmm, double* value) {
    // The status passes through unchanged, and over-range values (1e35 and above) are not scaled,
    // so they still read as over range.
    const int status = call_read_DMM_custom(dmm, value);
    if (*value < 1e35) *value /= 1000.0;
    return status;
}
class StoredValues : public RcardBench, public ::testing::WithParamInterface<int (*)(int, double*)> {};

TEST_P(StoredValues, AreOhmsRelativeToTheirReferences) {
    open_card("KM-958-3"); // variant 7: 30 values, 4..13 relative to 1, 14..29 relative to 2
    // A null parameter keeps the bench's own reader.
    if (GetParam()) set_dmm_reader(DMM_KIND_CUSTOM, GetParam());
    answer({"Single Channel", "text:2", "ok"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 1);
    const std::vector<double> user = store(2, QVSW_STORE_USER), factory = store(2, QVSW_STORE_FACTORY);
    // Measured through the cable: the absolute values carry it, the relative ones lose it.
    // Point 0 is the short: no value tells its units, it is taken as read.
    EXPECT_NEAR(user[0], GetParam() ? kLead / 1000.0 : kLead, 1e-12);
    // Points 1..3 are absolute and keep the lead. From point 4 on, each value is taken against its
    // reference point, which carries the same lead, so it equals the factory value; the kilo-ohm
    // reader shows the card converts back to ohms.
    for (int i = 1; i < 30; ++i)
        EXPECT_NEAR(user[i], factory[i] + (i < 4 ? kLead : 0.0), 1e-9) << i;
    EXPECT_EQ(store(1, QVSW_STORE_USER), store(1, QVSW_STORE_FACTORY)); // other channels untouched
}
// Instances are named "ohm" for the bench reader and "kilo_ohm" for the scaling one.
INSTANTIATE_TEST_SUITE_P(Dmms, StoredValues, ::testing::Values(nullptr, kilo_ohm_read),
                         [](const auto& info) { return info.param ? "kilo_ohm" : "ohm"; });

TEST_F(Adjustment, ForceCalDataMakesEveryRelativeValueZeroUpToTheLast) {
    open_card("KM-555-2"); // values 2..17 relative to value 1
    // An empty file named forceCalData in the working directory is enough to switch the step into
    // this mode.
    std::ofstream("forceCalData") << "";
    answer({"Single Channel", "text:1", "ok"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 1);
    // Reads 18 values, one per point of the card.
    const std::vector<double> user = store(1, QVSW_STORE_USER, 18);
    EXPECT_EQ(user[0], 1.0);
    EXPECT_EQ(user[1], 1.0);
    for (int i = 2; i < 18; ++i)
        EXPECT_EQ(user[i], 0.0) << i; // index 17 too: every measured value is stored
}

TEST_F(Adjustment, FactoryRestoreCopiesTheFactoryStoreAndMeasuresNothing) {
    open_card("KM-765-1"); // two channels of 47 values
    // 50 values are written, more than the card's 47, so indexes 47..49 keeping 7.0 show that the
    // restore copies only the card's own values.
    const std::vector<double> junk(50, 7.0);
    for (int c = 1; c <= 2; ++c)
        ASSERT_EQ(qvsw_writeCalibrationFP(qvsw_handle, c, QVSW_STORE_USER, 0, 50, junk.data()), 0);
    answer({"Factory Restore", "ok"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 1);
    for (int c = 1; c <= 2; ++c) {
        const std::vector<double> user = store(c, QVSW_STORE_USER), factory = store(c, QVSW_STORE_FACTORY);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(user[i], i < 47 ? factory[i] : 7.0) << c << ":" << i;
    }
    const std::string text = results();
    EXPECT_NE(
        text.find("ch1 data copied from Factory Store to User Store\nch2 data copied from Factory Store to "
                  "User Store\n"),
        std::string::npos);
    EXPECT_EQ(text.find("Calibrating"), std::string::npos);
    EXPECT_EQ(text.find("idx"), std::string::npos);
}

TEST_F(Adjustment, StopInAChannelLeavesItsStoreAsItWas) {
    open_card("KM-555-2");
    answer({"All Channels"});
    // The hook runs whenever the step processes UI events. Once channel 2's header is followed by
    // its idx05 line, it sets SDR to 1, which stops the run partway through channel 2.
    ui_headless::SetProcessEventsHook([this] {
        const std::string text = results();
        // Searching for idx05 only after channel 2's header keeps channel 1's idx05 from
        // triggering the stop.
        const auto second = text.find("\nCalibrating ch2");
        if (second != std::string::npos && text.find("\nidx05", second) != std::string::npos) SDR = 1;
    });
    EXPECT_EQ(step("Rcard_CalAdjustment"), 2);
    // The hook is cleared so it cannot fire during later steps or tests.
    ui_headless::SetProcessEventsHook(nullptr);
    const std::string text = results();
    EXPECT_NE(text.find("\n...data stored in User Store\n"), std::string::npos);
    EXPECT_NE(text.find("\n...NO data stored in User Store\n"), std::string::npos);
    EXPECT_NE(text.find("\n***** Calibration STOPPED on user request *****\n"), std::string::npos);
    EXPECT_EQ(text.find("Calibrating ch3"), std::string::npos);
    for (const auto& popup : popups("Calibration"))
        EXPECT_EQ(popup.find("Adjustment procedure finished"), std::string::npos);
    // Channel 1 finished before the stop, so its stored short equals the lead.
    EXPECT_EQ(store(1, QVSW_STORE_USER)[0], kLead);                     // channel 1 finished
    EXPECT_EQ(store(2, QVSW_STORE_USER), store(2, QVSW_STORE_FACTORY)); // channel 2 as it was
}

// The DMM's connection ends after 40 readings: every later read fails.
int readsLeft = 0;
int read_until_cut(int dmm, double* value) {
    if (readsLeft <= 0) {
        *value = 1e99;
        return 2;
    }
    --readsLeft;
    return call_read_DMM_custom(dmm, value);
}

TEST_F(Adjustment, ChannelWithAFailedReadingKeepsItsStoreAndTheStepEndsWithAnError) {
    open_card("KM-555-2"); // 18 points of 2 readings per channel
    // 40 reads cover 20 points. Channel 1's 18 points take 36 reads, and channel 2 uses the last 4
    // on idx00 and idx01, so it fails at idx02. Channels 2..9 then report no stored data, eight in
    // all.
    readsLeft = 40;
    set_dmm_reader(DMM_KIND_CUSTOM, read_until_cut);
    answer({"All Channels"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 2);
    const std::string text = results();
    EXPECT_EQ(count(text, "\n...data stored in User Store\n"), 1);
    EXPECT_EQ(count(text, "\n...NO data stored in User Store\n"), 8);
    EXPECT_NE(text.find("\nidx02    *"), std::string::npos);
    EXPECT_NE(text.find(" | no valid DMM reading\n...NO data stored in User Store\n"), std::string::npos);
    EXPECT_NE(text.find("\n***** Calibration Adjustment ended with an ERROR *****\n"), std::string::npos);
    EXPECT_EQ(text.find("e+99"), std::string::npos) << "no over-range value is shown as data";
    for (const auto& popup : popups("Calibration"))
        EXPECT_EQ(popup.find("Adjustment procedure finished"), std::string::npos);
    EXPECT_EQ(store(1, QVSW_STORE_USER)[0], kLead); // measured whole
    for (int c = 2; c <= 9; ++c)
        EXPECT_EQ(store(c, QVSW_STORE_USER), store(c, QVSW_STORE_FACTORY)) << c;
}

TEST_F(Adjustment, OpenChannelIsNotStored) {
    // Opening channel 1 of sub-unit 2 loses that channel only: five channels still store their
    // data, and sub-unit 3 is measured and changed.
    open_card("KM-958-3", R"({"kind": "open", "subunit": 2, "channel": 1})");
    answer({"All Channels"});
    EXPECT_EQ(step("Rcard_CalAdjustment"), 2);
    EXPECT_EQ(count(results(), "\n...data stored in User Store\n"), 5);
    EXPECT_EQ(store(2, QVSW_STORE_USER), store(2, QVSW_STORE_FACTORY));
    EXPECT_NE(store(3, QVSW_STORE_USER), store(3, QVSW_STORE_FACTORY));
}

} // namespace
