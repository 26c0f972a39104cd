// The history in the operator's window: Options > History Database... sets where runs are kept
// (saved beside the panel state), File > History... opens the History window; its trend report
// (the module's runs and the trend of its drifting paths) is a page in the default browser.
#include "history/history_menu.h"

#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "exec/ruv_eng.h"
#include "exec/shared_state.h"
#include "exec/step_registry.h"
#include "history/history_config.h"
#include "history/history_db.h"
#include "history/history_report.h"
#include "history/history_store.h"
#include "history/history_target.h"
#include "history/history_window.h"
#include "switch/module_id.h"
#include "ui/ui.h"

namespace {

// Kept in the user directory, where the setting from History Database... is saved and read back at
// start-up.
std::string setting_file() {
    return UserDirectory + "history.url";
}

void load_setting() {
    // Only the first line counts; without the file, or with an empty one, the setting stays as it
    // was.
    std::ifstream in(setting_file());
    std::string line;
    if (in && std::getline(in, line)) set_history_setting(line);
}
// Registered as a start-up hook, so the saved setting is in force before the operator opens either
// menu.
const StartupHookRegistration load_hook(85, "history setting", load_setting);

// The module's runs, newest first, above the trend report of its drifting paths.
std::string module_page(HistoryDb& db, const std::string& serial, const std::string& shown) {
    std::string runs =
        fmt::format("<h2>Runs of module {} in {}</h2>\n<table><tr><th>started (UTC)</th>"
                    "<th>station</th><th>outcome</th><th>verdicts passed / failed</th><th>run</th></tr>\n",
                    history_html_text(serial), history_html_text(shown));
    for (const auto& r : list_history_runs(db, {serial, "", 200}))
        runs += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{} / {}</td><td>{}{}</td></tr>\n",
                            r.started, history_html_text(r.station), r.outcome, r.verdicts_passed,
                            r.verdicts_failed, r.uuid, r.baseline ? " (baseline)" : "");
    runs += "</table>\n";
    TrendOptions o;
    o.serial = serial;
    o.settings = history_drift_settings();
    // The runs table goes right after "<body>" (6 characters); a report without that tag is shown
    // without the runs table.
    std::string page = trend_report_html(build_trend_report(db, o));
    const auto body = page.find("<body>");
    if (body != std::string::npos) page.insert(body + 6, "\n" + runs);
    return page;
}

} // namespace

void show_module_report(const HistoryTarget& target, const std::string& serial) {
    try {
        auto db = open_history(target);
        // The same file is overwritten by each report, so only the latest one is kept.
        const std::string page = UserDirectory + "history.html";
        std::ofstream(page, std::ios::trunc) << module_page(*db, serial, target.shown);
        if (OpenDocumentInDefaultViewer(page.c_str()) != 0)
            MessagePopup("History", fmt::format("The page {} cannot be opened.", page).c_str());
    } catch (const std::exception& e) {
        MessagePopup("History", e.what());
    }
}

void IVPMENU_HistoryDatabase(int, int, void*, int) {
    std::string text = history_setting();
    // A nonzero return from the prompt leaves the setting and its file untouched.
    if (PromptPopup(
            "History Database",
            "Where runs are kept: postgresql://user@host/database (a test floor), sqlite:PATH, or off.\n"
            "Empty: this station's own file. --history and QVRLX_HISTORY take precedence.",
            &text, 512) != 0)
        return;
    HistoryTarget target;
    std::string error;
    // Empty text is not parsed: it stands for this station's own file. Invalid text is refused
    // before anything changes.
    if (!text.empty() && !parse_history_target(text, &target, &error)) {
        MessagePopup("History Database", error.c_str());
        return;
    }
    // The setting takes effect in memory first, so a failed save only warns; it still holds until
    // the process ends.
    set_history_setting(text);
    std::ofstream out(setting_file(), std::ios::trunc);
    out << text << "\n";
    if (!out.flush()) MessagePopup("History Database", fmt::format("cannot save {}", setting_file()).c_str());
}
REGISTER_MENU_CALLBACK(IVPMENU_HistoryDatabase);

void IVPMENU_History(int, int, void*, int) {
    std::string model, serial;
    if (!parse_card_id(qvsw_card_ID, &model, &serial) || serial.empty()) {
        MessagePopup("History", "No module has been identified yet: run Initialize first.");
        return;
    }
    HistoryTarget target;
    std::string error;
    // The text in force may come from --history or QVRLX_HISTORY rather than the saved setting.
    // "Off" parses without an error, so its popup says the history is off.
    if (!parse_history_target(history_text_in_force(), &target, &error) ||
        target.kind == HistoryTarget::Off) {
        MessagePopup("History", error.empty() ? "The history is off." : error.c_str());
        return;
    }
    history_window_open(target, serial, "");
}
REGISTER_MENU_CALLBACK(IVPMENU_History);
