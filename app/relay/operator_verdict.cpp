/*
 * Judges one step through relay_verdict or, with the hand held DMM, by the operator's answer, and
 * checks the module against the channel count its catalogue description starts with.
 */
#include "relay/operator_verdict.h"

#include <cctype>
#include <cstdlib>

#include "relay/relay_common.h"

int relay_operator_verdict(short kind, int mode, double expected, double low, double high,
                           const std::string& text, const char* label) {
    if (selectedDMM != DMM_KIND_HANDHELD) return relay_verdict(kind, mode, expected, low, high, text, label);
    result = measure_resistor(mode, expected);
    if (result == R_CANCEL) return RES_CANCEL;
    // The operator's answer arrives in DMM_HAND_state: 1 becomes PASS, anything else FAIL.
    pass_fail = DMM_HAND_state == 1 ? 1 : 0;
    return pass_fail;
}

const ModuleEntry& relay_module_entry() {
    // An out-of-range index falls back to entry 0.
    const int entry = usedRLXmodule >= 0 && usedRLXmodule < RLX_MODULE_ENTRIES ? usedRLXmodule : 0;
    return RLXmodules[entry];
}

int relay_catalogue_channels() {
    const char* d = relay_module_entry().description;
    // strtol reads the leading digits, e.g. "16x SPST" gives 16.
    if (!std::isdigit(static_cast<unsigned char>(d[0]))) return 0;
    return static_cast<int>(std::strtol(d, nullptr, 10));
}

bool relay_channels_match() {
    const int named = relay_catalogue_channels();
    if (named == 0 || named == MAX_X) return true;
    relay_popup(
        "error in function call",
        relay_fmt("module reports %i channels, its catalogue entry %s names %i\n\n        TEST WILL ABORT",
                  MAX_X, relay_module_entry().code, named));
    return false;
}
