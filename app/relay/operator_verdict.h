// Verdicts of the uncommitted and daisy-chain tests, which take some of them from the operator
// at the hand held DMM instead of the limits, and what those tests share about the module's
// catalogue entry.
#pragma once

#include <string>

#include "switch/module_list.h"

// One judged step as relay_verdict does it; with the hand held DMM the operator's TRUE/FALSE is
// the verdict and the reporter is not called. Returns 1 PASS, 0 FAIL, -1 operator cancel (the
// verdict is also left in pass_fail).
int relay_operator_verdict(short kind, int mode, double expected, double low, double high,
                           const std::string& text, const char* label);

// The catalogue entry of the module under test (entry 0 when none is selected).
const ModuleEntry& relay_module_entry();

// The channel count the catalogue description names ("16x SPST", "8-Tributary ..."), 0 when it
// names none. A module that reports another count is not the module the tests were written for.
int relay_catalogue_channels();

// Refuses (popup, false) a module whose channel count differs from its catalogue entry.
bool relay_channels_match();
