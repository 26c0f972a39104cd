// The menus of the history in the operator's window.
#pragma once

#include <string>

#include "history/history_target.h"

// Writes the trend report of module `serial` (its runs and drifting paths) and opens it in the
// default browser; a popup says what went wrong.
void show_module_report(const HistoryTarget& target, const std::string& serial);
