// The history chosen for this process: --history and --drift-threshold from the command line.
#pragma once

#include <string>

#include "history/history_drift.h"

// False with *error when the history text or the drift threshold is not understood.
bool configure_history(const std::string& history_text, const std::string& drift_threshold, std::string* error);
// The history text in force: the option, else QVRLX_HISTORY, else "" (the station default).
std::string history_text_in_force();
const DriftSettings& history_drift_settings();
