// The contact test and the scans around it: what a column, a row pair and a card do, and how
// Stop on FAIL, the limits and the fault map's bank selection follow the operator's choices.
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "relay/contact_test.h"
#include "relay/display_matrix.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "ui/ui.h"

namespace {

constexpr const char* kKora = "KM-247-2-x8"; // 3 cards of 22 columns by 8 rows, 2 poles
// Passed as the bench JSON member for three daughter cards. Later cards number their columns on
// from the first card's 22, so DC2 column 3 prints as Xoffset 25 (22 + 3).
constexpr const char* kThreeCards = R"("daughter_cards": 3)";

// The "(GT)LoLimit" printed for the first reported step with this text.
std::string low_limit_after(const std::string& text, const std::string& step) {
    // The step text must be followed by a newline, so it has to end its line in the report. If it
    // is absent, a "missing:" text comes back instead, and the failing EXPECT_EQ shows which step
    // was not found.
    const auto at = text.find(step + "\n");
    if (at == std::string::npos) return "missing: " + step;
    // Takes the first LoLimit printed after the step's own line as that step's limit.
    const auto lim = text.find("LoLimit: ", at);
    // Nine is the length of "LoLimit: ", and the value runs up to " Ohm". For example, "LoLimit:
    // 97.00 Ohm" yields "97.00".
    return text.substr(lim + 9, text.find(" Ohm", lim) - lim - 9);
}

// Column 1 of the pair runs first. A call for column 2 then prints only the separator line and
// leaves that relay's flags as they were.
TEST_F(RelayBench, ColumnTwoOfARowPairMeasuresNothing) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    ASSERT_EQ(contact_test(1, 1, 1, 1), 1);
    // Cleared here so that results() holds only the column-2 call's output.
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    const int before = flags(1, 1, 2);
    EXPECT_EQ(contact_test(1, 1, 2, 1), 1);
    EXPECT_EQ(results(), "------------------------\n");
    EXPECT_EQ(flags(1, 1, 2), before);
}

// Column 1 prints the DMM connection checks #1..#4 and the connect line. Column 4 then prints a
// close, two single-contact opens and an open of both, and the close and the open of both are
// shown with PASS.
TEST_F(RelayBench, FirstColumnRoutesTheDmmAndLaterColumnsUseIt) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    ASSERT_EQ(contact_test(1, 3, 1, 1), 1);
    ASSERT_EQ(contact_test(1, 3, 4, 1), 1);
    const std::string text = results();
    EXPECT_NE(text.find("check crosspoints for DMM connections (tests #1..#4)\n"), std::string::npos);
    EXPECT_NE(text.find("connect DMM DC1  3-1:4-2  (Xoffset:1)"), std::string::npos);
    for (const char* step :
         {" CLOSE DC1 (Y-X:Y-X) 3-4:4-4  (Xoffset:4)\nPASS\n", "OPEN 1st contact DC1  3-(4):4-4",
          "OPEN 2nd contact DC1  3-4:4-(4)", " OPEN DC1  3-4:4-4\nPASS\n"})
        EXPECT_NE(text.find(step), std::string::npos) << step;
    // Both relays of the row pair end with 12, the value the display draws as all-pass.
    EXPECT_EQ(flags(1, 3, 4), 12);
    EXPECT_EQ(flags(1, 4, 4), 12);
    // Rows below the pair are left to the earlier pairs.
    EXPECT_EQ(flags(1, 1, 1), 0);
}

// Mode bit 8 is added to 1. Row 8 has no row 9 to pair with, so it is paired with row 1: the DMM
// connects over 8-1:1-2, and the column-5 relays of rows 8 and 1 both end at 12.
TEST_F(RelayBench, SingleColumnModePairsTheLastRowWithRowOne) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    EXPECT_EQ(contact_test(1, 8, 5, 1 | 8), 1);
    const std::string text = results();
    EXPECT_NE(text.find("connect DMM DC1  8-1:1-2  (Xoffset:1)"), std::string::npos) << text;
    EXPECT_NE(text.find(" CLOSE DC1 (Y-X:Y-X) 8-5:1-5  (Xoffset:5)\nPASS\n"), std::string::npos);
    EXPECT_EQ(flags(1, 8, 5), 12);
    EXPECT_EQ(flags(1, 1, 5), 12);
}

// With a simulated DMM the scan may pass or fail, but it must not return 2, print the no-route
// text or raise any popup.
TEST_F(RelayBench, SimulatedDmmNeverAbortsTheRoute) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards, "simulate"));
    const int r = step("scan_DC1");
    EXPECT_NE(r, 2);
    EXPECT_EQ(results().find("no connection to DMM possible"), std::string::npos);
    EXPECT_TRUE(ui_headless::PopupLog().empty());
}

// Every popup raised is the hand-held measurement prompt, answered "true", and there is at least
// one. The scan's verdicts therefore come from the operator.
TEST_F(RelayBench, HandHeldDmmRunsTheStepsOnTheOperatorsVerdicts) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards, "handheld"));
    ui_headless::AddPopupRule("measure with hand held DMM", "true");
    EXPECT_EQ(step("scan_DC1"), 1);
    for (const auto& popup : ui_headless::PopupLog())
        EXPECT_EQ(popup.title, "measure with hand held DMM");
    EXPECT_FALSE(ui_headless::PopupLog().empty());
}

TEST_F(RelayBench, NoRouteAbortsTheScanWithTwo) {
    // Row 1 cannot reach column 1: its DMM connection fails #1/#2 and the scan ends.
    ASSERT_NO_FATAL_FAILURE(
        open(kKora, std::string(kThreeCards) + R"(, "faults": [)" + crosspoint_fault("open", 1, 1, 1) + "]"));
    // The abort popup is answered so the headless run does not wait. The scan returns 2, and its
    // text never reaches the next row pair (ROW 3/4).
    ui_headless::AddPopupRule("FAIL detected", "ok");
    EXPECT_EQ(step("scan_DC1"), 2);
    const std::string text = results();
    EXPECT_NE(
        text.find("\nno connection to DMM possible\n    on DC1 at Y1,Y2 + X1,X2  (Xoffset:1)\n\n        TEST "
                  "WILL ABORT"),
        std::string::npos);
    EXPECT_EQ(text.find("ROW 3/4"), std::string::npos);
}

TEST_F(RelayBench, StopOnFailEndsRightAfterTheFailedOpenCheck) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, std::string(kThreeCards) + R"(, "faults": [)" +
                                            crosspoint_fault("welded", 1, 3, 5) + "]"));
    // SOF is global; 1 turns on Stop on FAIL for this scan, and it is set back to 0 at the end of
    // the test.
    SOF = 1;
    EXPECT_EQ(step("scan_DC1"), 0);
    const std::string text = results();
    // The report ends with the failed open check's label #10 and a blank line. On a mismatch, the
    // last 300 characters are printed.
    ASSERT_TRUE(text.ends_with("#10\n\n")) << text.substr(text.size() - 300);
    EXPECT_NE(
        text.find(
            "OPEN 1st contact DC1  3-(5):4-5  (Xoffset:5)\n********** FAIL **********\n(GT)LoLimit: 97.00"),
        std::string::npos);
    // Column 5 of row 3 holds 4|16, not the 4|8|16 the fault table expects after a full scan.
    // Column 6 was never reached and stays 0.
    EXPECT_EQ(flags(1, 3, 5), 4 | 16);
    EXPECT_EQ(flags(1, 3, 6), 0);
    SOF = 0;
}

TEST_F(RelayBench, OnePoleCardOneUsesTwiceTheIsolationLimitExceptOnTheLastTwoRows) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-1-x8", kThreeCards));
    EXPECT_EQ(step("scan_DC1"), 1);
    const std::string text = results();
    for (int y0 : {1, 3, 5})
        EXPECT_EQ(
            low_limit_after(text, fmt::format("OPEN 1st contact DC1  {}-(3):{}-3  (Xoffset:3)", y0, y0 + 1)),
            "124.00");
    EXPECT_EQ(low_limit_after(text, "OPEN 1st contact DC1  7-(3):8-3  (Xoffset:3)"), "62.00");
    EXPECT_EQ(low_limit_after(text, " OPEN DC1  7-3:8-3"), "62.00");
    // Cleared so that the search below finds DC2's limit and not a DC1 line.
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    // Another card is not on the isolation network: its open paths must be open.
    EXPECT_EQ(step("scan_DC2"), 1);
    EXPECT_EQ(low_limit_after(results(), "OPEN 1st contact DC2  1-(3):2-3  (Xoffset:25)"), "1.00e+35");
}

TEST_F(RelayBench, TwoPoleModuleUsesTheIsolationLimitOnEveryRow) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    EXPECT_EQ(contact_test(1, 1, 1, 1), 1);
    EXPECT_EQ(contact_test(1, 1, 3, 1), 1);
    // The two-pole model keeps the single 97.00 limit on row pair 1/2 as well, where the one-pole
    // model doubles its limit.
    EXPECT_EQ(low_limit_after(results(), "OPEN 1st contact DC1  1-(3):2-3  (Xoffset:3)"), "97.00");
}

// The adapter's isolation resistor at the low end of its tolerance: the open steps of the further
// cards read it just below the window's middle, and a sound module still passes every card.
struct LowAdapter {
    const char* model;
    // The isolation resistance, inserted into the bench JSON as raw number text.
    const char* ohms;
    // The expected LoLimit of DC2's first open step. It lies below the resistor value in both
    // cases: 62.00 under 63.4, and 97.00 under 99.1.
    const char* lowLimit;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const LowAdapter& c, std::ostream* os) {
    *os << c.model << " " << c.ohms;
}
class LowAdapterResistor : public RelayBench, public ::testing::WithParamInterface<LowAdapter> {};

TEST_P(LowAdapterResistor, SoundModulePassesEveryCard) {
    const LowAdapter& a = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(a.model, std::string(kThreeCards) + R"(, "isolation_ohms": )" + a.ohms));
    EXPECT_EQ(step("scan_all"), 1);
    EXPECT_EQ(results().find("FAIL"), std::string::npos);
    // DC2 column 1 is module column 23 (22 + 1).
    EXPECT_EQ(low_limit_after(results(), "OPEN 1st contact DC2  1-(1):2-1  (Xoffset:23)"), a.lowLimit);
}
// gtest test names may hold only letters, digits and underscores, so the model code goes through
// model_test_name.
INSTANTIATE_TEST_SUITE_P(Bench, LowAdapterResistor,
                         ::testing::Values(LowAdapter{"KM-247-1-x8", "63.4", "62.00"},
                                           LowAdapter{kKora, "99.1", "97.00"}),
                         [](const auto& info) { return model_test_name(info.param.model); });

// disp_mode holds one bit per card to draw, with card 3 as 4 and 0 meaning every card. Running
// scan_DC3 twice still leaves only bit 4.
TEST_F(RelayBench, SingleCardStepsDrawOnlyTheirCardsButSummariseAll) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    EXPECT_EQ(step("scan_DC3"), 1);
    EXPECT_EQ(step("scan_DC3"), 1);
    EXPECT_EQ(disp_mode, 4);
    // Sets a fault on card 1, which is not drawn, to show that the summary still covers it.
    MATRIX[1][2][3].flags = 4; // a relay of DC1 tested closed only
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    EXPECT_EQ(step("display_matrix"), 1);
    const std::string picture = console();
    EXPECT_NE(picture.find("Daughtercard 3\n"), std::string::npos);
    EXPECT_EQ(picture.find("Daughtercard 1\n"), std::string::npos);
    EXPECT_EQ(picture.find("Daughtercard 2\n"), std::string::npos);
    EXPECT_EQ(summary_lines(), std::vector<std::string>{fmt::format("DC1 K{}", relay(1, 2, 3))});
    // A whole-module step draws every card again.
    EXPECT_EQ(step("scan_all"), 1);
    // scan_all clears the card bits back to 0.
    EXPECT_EQ(disp_mode, 0);
}

TEST_F(RelayBench, MultiplexerWithTwoBanksHasNothingPastBankTwo) {
    ASSERT_NO_FATAL_FAILURE(open("KM-848-1-D/16/2"));
    // With only two banks, the step for bank 3 onwards prints nothing and still returns 1.
    EXPECT_EQ(step("scan_mux_bank3tobankn"), 1);
    EXPECT_EQ(results(), "");
}

TEST_F(RelayBench, WrongModuleKindIsRefusedBeforeAnyRelayMoves) {
    ASSERT_NO_FATAL_FAILURE(open("KM-821-2-x4"));
    ui_headless::AddPopupRule("error in function call", "ok");
    // Each of the three steps returns 2 with a popup, and none writes result text. log[0] comes
    // from scan_all and log[2] from scan_mux_bank1.
    EXPECT_EQ(step("scan_all"), 2);
    EXPECT_EQ(step("scan_DC1"), 2);
    EXPECT_EQ(step("scan_mux_bank1"), 2);
    EXPECT_EQ(results(), "");
    const auto& log = ui_headless::PopupLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, "function only for KORA modules applicable\n\n        TEST WILL ABORT");
    EXPECT_EQ(log[2].text, "function only for multiplexer modules applicable\n\n        TEST WILL ABORT");
}

} // namespace
