// Parameter setup: module offsets and their colours, the sums, and the limit globals.
#include <gtest/gtest.h>

#include <filesystem>

#include "exec/app_paths.h"
#include "exec/param_setup.h"
#include "exec_fixture.h"

namespace {

// A module name matches an entry when it is a part of that entry's name, so "KM-OFFSET" finds the
// first one. Its offset is the second of the four values, which the tests read back in the R2
// fields. Unknown names give no offsets.
std::optional<std::array<double, 4>> test_catalogue(std::string_view module) {
    if (std::string_view("KM-OFFSET-16x32").find(module) != std::string_view::npos) {
        return std::array<double, 4>{0.0, 0.15, 0.0, 0.0};
    }
    if (std::string_view("KM-PLAIN-8x8").find(module) != std::string_view::npos) {
        return std::array<double, 4>{0.0, 0.0, 0.0, 0.0};
    }
    return std::nullopt;
}

class ParamSetup : public ExecFixture {
protected:
    // Reads from the parameter panel, not the main panel.
    double param(int control) const {
        double v = 0;
        GetCtrlVal(UI_Param_Handle, control, &v);
        return v;
    }
    int colour(int control) const {
        int c = 0;
        GetCtrlAttribute(UI_Param_Handle, control, ATTR_TEXT_BGCOLOR, &c);
        return c;
    }
    // The module is chosen on the main panel, and the parameter setup is then opened from the
    // menu; that is when the chosen module's offsets are looked up and shown.
    void select_module(const char* name) const {
        SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, name);
        ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_PARAMSETUP);
    }
};

// The R1, R2, R4 and R8 offsets of the first bank, then those of the second.
constexpr int offset_fields[] = {PARAM_PNL_R1ModuleOffset,   PARAM_PNL_R2ModuleOffset,
                                 PARAM_PNL_R4ModuleOffset,   PARAM_PNL_R8ModuleOffset,
                                 PARAM_PNL_R1ModuleOffset_2, PARAM_PNL_R2ModuleOffset_2,
                                 PARAM_PNL_R4ModuleOffset_2, PARAM_PNL_R8ModuleOffset_2};

TEST_F(ParamSetup, OffsetsSumsAndOkSetTheLimits) {
    set_module_offset_finder(test_catalogue);
    start("A t_pass\n");
    select_module("KM-OFFSET");
    EXPECT_EQ(PARAMACTIVE, 1);
    for (int field : offset_fields)
        EXPECT_EQ(colour(field), OFFSET_COLOUR_SET) << field;
    EXPECT_DOUBLE_EQ(param(PARAM_PNL_R2ModuleOffset_2), 0.15);
    // With the 0.15 offset, a contact value of 0.7 gives the first bank an R2 sum of 0.7 + 0.15 =
    // 0.85.
    ui_headless::CommitValue(UI_Param_Handle, PARAM_PNL_Rcontact2, 0.7);
    EXPECT_NEAR(param(PARAM_PNL_R2sum), 0.85, 1e-9);
    EXPECT_NEAR(param(PARAM_PNL_R2sum_2), 1.35, 1e-9);
    // OK copies the panel's sums and limits into the globals and closes the panel; the second
    // bank's R8 limit stays 3.5 because its offset is 0.
    ui_headless::PressButton(UI_Param_Handle, PARAM_PNL_PARAMOK);
    EXPECT_EQ(PARAMACTIVE, 0);
    EXPECT_NEAR(RCONTACT2[0], 0.85, 1e-9);
    EXPECT_NEAR(RCONTACT2[1], 1.35, 1e-9);
    EXPECT_DOUBLE_EQ(RCONTACT8[1], 3.5);
    EXPECT_DOUBLE_EQ(RISOL[0], 64.0);
    EXPECT_DOUBLE_EQ(RISOL[1], 100.0);
    EXPECT_DOUBLE_EQ(MIN_RMUX[3], 97.0);
    EXPECT_DOUBLE_EQ(MAX_RMUX[3], 103.0);
    EXPECT_DOUBLE_EQ(MIN_RMUX[4], 45.0);
    EXPECT_DOUBLE_EQ(MAX_RMUX[4], 49.0);
    EXPECT_DOUBLE_EQ(MIN_RUNCOM_FORMC[1], 164.6);
    EXPECT_DOUBLE_EQ(MAX_YB_RISOL, 50.0);
}

// A module whose offsets are all 0 shows its offset fields in the "none" colour; a selection that
// finds no entry keeps the previous module's offsets and colours.
TEST_F(ParamSetup, ModuleWithoutOffsetsIsGreyAndNoModuleChangesNothing) {
    set_module_offset_finder(test_catalogue);
    start("A t_pass\n");
    select_module("KM-PLAIN");
    for (int field : offset_fields)
        EXPECT_EQ(colour(field), OFFSET_COLOUR_NONE) << field;
    select_module("KM-OFFSET");
    select_module(""); // an empty description matches no catalogue entry
    EXPECT_DOUBLE_EQ(param(PARAM_PNL_R2ModuleOffset), 0.15);
    EXPECT_EQ(colour(PARAM_PNL_R2ModuleOffset), OFFSET_COLOUR_SET);
}

// The module chosen before shutdown is kept in the state files, so the next start-up looks it up
// and applies its offsets without opening the panel.
TEST_F(ParamSetup, StartUpAppliesTheOffsetsWithoutShowingThePanel) {
    set_module_offset_finder(test_catalogue);
    start("A t_pass\n");
    SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, "KM-OFFSET-16x32");
    shutdown();
    start("A t_pass\n");
    EXPECT_EQ(PARAMACTIVE, 0);
    EXPECT_DOUBLE_EQ(param(PARAM_PNL_R2ModuleOffset), 0.15);
    std::string shown;
    GetCtrlVal(UI_Param_Handle, PARAM_PNL_SEL_KORA, &shown);
    EXPECT_EQ(shown, "KM-OFFSET-16x32");
}

// Closing the panel with its close event discards the edit: neither the globals nor the panel keep
// the 0.9.
TEST_F(ParamSetup, ClosingWithoutOkLeavesTheLimits) {
    start("A t_pass\n");
    setParameterValues();
    select_module("none");
    EXPECT_EQ(PARAMACTIVE, 1);
    ui_headless::CommitValue(UI_Param_Handle, PARAM_PNL_Rcontact1, 0.9);
    RUV_PanelClose(UI_Param_Handle, EVENT_CLOSE, nullptr, 0, 0); // the close box, or Esc
    EXPECT_EQ(PARAMACTIVE, 0);
    EXPECT_DOUBLE_EQ(RCONTACT1[0], 0.5);
    // The abandoned edit is gone from the panel too, so the next Initialize does not take it.
    EXPECT_DOUBLE_EQ(param(PARAM_PNL_Rcontact1), 0.5);
    EXPECT_DOUBLE_EQ(param(PARAM_PNL_R1sum), 0.5);
    setParameterValues();
    EXPECT_DOUBLE_EQ(RCONTACT1[0], 0.5);
}

// The help pages ship in the data folder beside the program: Help > Description and the
// parameter panel's HELP button open them without a "cannot open" popup.
TEST_F(ParamSetup, HelpPagesOpenFromTheShippedDataFolder) {
    start("A t_pass\n");
    // The data directory is taken from the folder that holds the built program.
    DataDirectory = data_directory_for(std::filesystem::path(QVRLX_BIN).parent_path().string());
    for (const char* page : {HELP_PAGE, PATH_RESISTANCE_PAGE})
        EXPECT_TRUE(std::filesystem::is_regular_file(DataDirectory + page)) << DataDirectory + page;
    // Only the popups raised by the three help actions below are checked.
    ui_headless::ClearPopupLog();
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_HELP_DESCRIPTION);
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_PARAMSETUP);
    ui_headless::PressButton(UI_Param_Handle, PARAM_PNL_PARAMHELP);
    for (const auto& popup : ui_headless::PopupLog())
        EXPECT_EQ(popup.text.find("cannot open"), std::string::npos) << popup.title << " | " << popup.text;
}

} // namespace
