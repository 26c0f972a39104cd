// The history chosen for this process: --history and --drift-threshold from the command line.
#pragma once

#include <string>

#include "history/history_drift.h"

// False with *error when the history text or the drift threshold is not understood.
bool configure_history(const std::string& history_text, const std::string& drift_threshold,
                       std::string* error);
// The history text in force: the option, else QVRLX_HISTORY, else the Options menu's setting,
// else "" (the station default).
std::string history_text_in_force();
// Whether the option or QVRLX_HISTORY names a history (runs on the virtual bench are recorded only then).
bool history_named_explicitly();
// The Options menu's setting, kept in the user directory's "history.url".
std::string history_setting();
void set_history_setting(const std::string& text);
const DriftSettings& history_drift_settings();
