/*
 * Holds this process's history choice in file-local state. configure_history checks, then stores,
 * the command-line history text and drift threshold; set_history_setting stores the Options menu
 * text. history_text_in_force combines these with QVRLX_HISTORY through chosen_history_text on
 * every call, and a failed configure_history stores nothing.
 */
#include "history/history_config.h"

#include <cstdio>

#include <fmt/format.h>

#include "history/history_target.h"

namespace {

std::string option_text;
std::string setting_text;
DriftSettings drift_settings;

} // namespace

bool configure_history(const std::string& history_text, const std::string& drift_threshold,
                       std::string* error) {
    HistoryTarget target;
    // Empty text is not checked and is stored as empty, leaving the choice to QVRLX_HISTORY, the
    // setting or the default.
    if (!history_text.empty() && !parse_history_target(history_text, &target, error)) return false;
    DriftSettings settings;
    if (!drift_threshold.empty() && !parse_drift_threshold(drift_threshold, &settings)) {
        *error =
            fmt::format("--drift-threshold needs a fraction of the margin below 1 (0.25) or ohms (0.5ohm), "
                        "not \"{}\"",
                        drift_threshold);
        return false;
    }
    option_text = history_text;
    // With no threshold given, default DriftSettings replace any earlier ones.
    drift_settings = settings;
    return true;
}

std::string history_text_in_force() {
    const std::string text = chosen_history_text(option_text, setting_text);
    HistoryTarget target;
    std::string error;
    if (parse_history_target(text, &target, &error)) return text;
    // A bad QVRLX_HISTORY or setting must not cost a run: said once, and the run is not recorded.
    static bool told = false;
    if (!told) std::fprintf(stderr, "qv-rlx: QVRLX_HISTORY: %s; runs are not recorded\n", error.c_str());
    told = true;
    return "off";
}

const DriftSettings& history_drift_settings() {
    return drift_settings;
}

bool history_named_explicitly() {
    // The menu setting is passed as empty, so only the option or QVRLX_HISTORY counts as naming a
    // history.
    return !chosen_history_text(option_text, "").empty();
}

std::string history_setting() {
    return setting_text;
}

void set_history_setting(const std::string& text) {
    setting_text = text;
}
