// What the operator or the module can get wrong: entries out of range in the single-crosspoint
// panel, a module whose card count disagrees with its sizes, and STOP pressed while a popup or
// panel waits for an answer.
#include <ostream>
#include <string>
#include <vector>

#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "relay/display_matrix.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "ui/ui.h"

namespace {

constexpr const char* kKora = "KM-247-2-x8";
constexpr const char* kThreeCards = R"("daughter_cards": 3)";

struct Entry {
    int row, column, card, sub;
    bool ok = true;
};

// Answers the single-crosspoint panel with the entries in order, one per showing.
void answer_panel(std::vector<Entry> entries) {
    auto next = std::make_shared<std::size_t>(0);
    ui_headless::SetProcessEventsHook([entries, next] {
        int visible = 0;
        GetPanelAttribute(UI_Popup_Handle, ATTR_VISIBLE, &visible);
        if (!visible || QUITPOP1 || CANCELPOP1 || *next >= entries.size()) return;
        const Entry& e = entries[(*next)++];
        SetCtrlVal(UI_Popup_Handle, POPUP1_PNL_ROW, e.row);
        SetCtrlVal(UI_Popup_Handle, POPUP1_PNL_COLUMN, e.column);
        SetCtrlVal(UI_Popup_Handle, POPUP1_PNL_DC, e.card);
        SetCtrlVal(UI_Popup_Handle, POPUP1_PNL_SUB, e.sub);
        ui_headless::PressButton(UI_Popup_Handle, e.ok ? POPUP1_PNL_OK : POPUP1_PNL_CANCEL);
    });
}

std::vector<std::string> popup_texts() {
    std::vector<std::string> texts;
    for (const auto& p : ui_headless::PopupLog())
        texts.push_back(p.title + " | " + p.text);
    return texts;
}

TEST_F(RelayBench, SinglePanelAsksAgainForEveryEntryOutOfRange) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    ui_headless::AddPopupRule("error in data entry", "ok");
    answer_panel({{1, 23, 1, 1}, {1, 5, 4, 1}, {1, 5, 1, 2}, {9, 5, 1, 1}, {8, 5, 3, 1}});
    EXPECT_EQ(step("scan_single"), 1);
    const std::vector<std::string> expected = {
        "error in data entry | column number exceeds maximum",
        "error in data entry | card number exceeds maximum",
        "error in data entry | subunit number exceeds maximum",
        "error in data entry | row number exceeds maximum",
    };
    EXPECT_EQ(popup_texts(), expected);
    // Row 8 of 8 pairs with row 1; card 3 is drawn on its own.
    int partner = 0;
    GetCtrlVal(UI_Popup_Handle, POPUP1_PNL_ROW_2, &partner);
    EXPECT_EQ(partner, 1);
    EXPECT_NE(results().find(" CLOSE DC3 (Y-X:Y-X) 8-5:1-5  (Xoffset:49)\nPASS\n"), std::string::npos);
    EXPECT_EQ(flags(3, 8, 5), 12);
    EXPECT_EQ(disp_mode, 4);
}

TEST_F(RelayBench, SinglePanelCancelEndsTheStepWithoutMovingARelay) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    answer_panel({{1, 5, 1, 1, false}});
    EXPECT_EQ(step("scan_single"), 2);
    EXPECT_EQ(results(), "");
}

TEST_F(RelayBench, SinglePanelNobodyAnswersEndsTheStepInsteadOfHanging) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    EXPECT_EQ(step("scan_single"), 2);
    int visible = 1;
    GetPanelAttribute(UI_Popup_Handle, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
}

TEST_F(RelayBench, CardCountThatDisagreesWithTheSizesIsRefused) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    ui_headless::AddPopupRule("error daughtercard", "ok");
    MAX_DC = 5; // sizes claim more cards than the module reports
    EXPECT_EQ(step("scan_DC4"), 2);
    MAX_DC = 2; // the module reports more cards than the sizes hold
    EXPECT_EQ(step("scan_DC3"), 2);
    EXPECT_EQ(results(), "");
    for (const auto& p : ui_headless::PopupLog())
        EXPECT_EQ(p.text, "selected DC exceeds number of DC installed\n\n        TEST WILL ABORT");
    EXPECT_EQ(ui_headless::PopupLog().size(), 2u);
}

// STOP pressed while a popup of the given title is up: the scan ends at its next event check
// instead of going through the whole card.
struct StopCase {
    const char* name;
    const char* dmm;
    const char* faults;
    const char* popupTitle;
    const char* answer;
    bool pauseOnFail, askForAdapter;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopDuringPopup : public RelayBench, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringPopup, EndsTheScanAtTheNextCheck) {
    const StopCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(kKora, std::string(kThreeCards) + c.faults, c.dmm));
    ui_headless::AddPopupRule(c.popupTitle, c.answer);
    PauseOnFail = c.pauseOnFail;
    set_check(IVPUI_ASKFORADAPTER, c.askForAdapter);
    Stop_Testing = 1;
    SDR = 0;
    ui_headless::SetPopupObserver([title = std::string(c.popupTitle)](const ui_headless::PopupRecord& p) {
        if (p.title.find(title) != std::string::npos && !SDR)
            ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    const int r = step("scan_DC1");
    EXPECT_NE(r, -1);
    EXPECT_EQ(Stop_Testing, 0);
    EXPECT_EQ(SDR, 0); // the card scan took the stop and cleared it
    EXPECT_EQ(results().find("ROW 3/4"), std::string::npos) << results().substr(0, 2000);
    PauseOnFail = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Popups, StopDuringPopup,
    ::testing::Values(StopCase{"AdapterQuestion", "custom:bench", "", "verify selftest adapter", "yes", false,
                               true},
                      StopCase{"PauseOnFail", "custom:bench",
                               R"(, "faults": [{"kind": "welded", "subunit": 1, "row": 1, "column": 4}])",
                               "FAIL detected", "yes", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayBench, StopWhileTheSinglePanelWaitsEndsTheStep) {
    ASSERT_NO_FATAL_FAILURE(open(kKora, kThreeCards));
    ui_headless::SetProcessEventsHook([] {
        int visible = 0;
        GetPanelAttribute(UI_Popup_Handle, ATTR_VISIBLE, &visible);
        if (visible && !SDR) ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    EXPECT_EQ(step("scan_single"), 2);
    EXPECT_EQ(results(), "");
}

} // namespace
