// The history in the operator's window: Options > History Database... refuses what is no history
// and keeps what is; File > History... needs an identified module first.
#include <gtest/gtest.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec_fixture.h"
#include "history/history_config.h"
#include "ui/ui.h"

namespace {

// Runs the operator window headless through ExecFixture.
class HistoryMenu : public ExecFixture {};

TEST_F(HistoryMenu, DatabaseFieldRefusesABadUrlAndKeepsAGoodOne) {
    start("P t_pass\n");
    // Starts empty so it can be seen that the refused URL does not replace the setting.
    set_history_setting("");
    // The queued answer is what is typed into the prompt; the rule closes the error popup with ok.
    ui_headless::QueuePopupAnswer("text:mysql://floor/history");
    ui_headless::AddPopupRule("History Database", "ok");
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_HISTORY);
    ASSERT_FALSE(ui_headless::PopupLog().empty());
    EXPECT_NE(ui_headless::PopupLog().back().text.find("is not off, sqlite:PATH"), std::string::npos);
    // A refused value leaves the setting as it was.
    EXPECT_EQ(history_setting(), "");

    const std::string good = "sqlite:" + (dir / "floor.sqlite").string();
    ui_headless::QueuePopupAnswer("text:" + good);
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_OPTIONS_HISTORY);
    EXPECT_EQ(history_setting(), good);
    // An accepted value is also saved, with a newline, in history.url under the user directory.
    EXPECT_EQ(read_file(UserDirectory + "history.url"), good + "\n");
    // Reset so later tests do not start with this database.
    set_history_setting("");
}

TEST_F(HistoryMenu, HistoryWindowNeedsAnIdentifiedModule) {
    start("P t_pass\n");
    ui_headless::AddPopupRule("History", "ok");
    // Initialize never ran, so no module is identified.
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_FILE_HISTORY);
    ASSERT_FALSE(ui_headless::PopupLog().empty());
    EXPECT_EQ(ui_headless::PopupLog().back().text,
              "No module has been identified yet: run Initialize first.");
}

} // namespace
