// `qv-rlx history ...`: the history from the command line.
#pragma once

#include <string>
#include <vector>

const char* history_usage_text();
// args: what follows "history". Returns the exit status (0 done, 2 refused or failed).
int run_history_command(const std::vector<std::string>& args);
