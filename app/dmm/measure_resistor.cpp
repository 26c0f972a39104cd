#include "dmm/measure_resistor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/printf.h>

#include "dmm/all_dmm_functions.h"
#include "exec/param_setup.h"
#include "exec/ruv_sup.h"
#include "qvclock/clock.h"
#include "ui/ui.h"

char SWITCHSTR1[80] = "";
char SWITCHSTR2[80] = "";
int DMM_HAND_state = 0;
double result = 0.0;

namespace {

// The 34401A reports an overload as 9.9e37.
constexpr double AGILENT_OVERLOAD = 9.8e37;

double ask_hand_held(int mode, double expected) {
    const char* sign = mode == MEAS_GT ? "(GT)" : mode == MEAS_LT ? "(LT)" : "~";
    std::string text = fmt::sprintf("%s\n\n%s\n\nexpected value: %s %f\n\n             TRUE or FALSE?",
                                    SWITCHSTR1, SWITCHSTR2, sign, expected);
    switch (
        GenericMessagePopup("measure with hand held DMM", text.c_str(), "TRUE", "FALSE", "CANCEL", 1, 3)) {
    case 1:
        DMM_HAND_state = 1;
        return expected;
    case 2:
        DMM_HAND_state = 0;
        return R_OPEN;
    default:
        return R_CANCEL;
    }
}

// Over range is 1e99 as the DMM delivers it; compared as a number at two significant decimals.
bool is_overrange(double r) {
    return r >= 0.995e99 && r < 1.005e99;
}

double round2(double r) {
    return std::isfinite(r) ? std::round(r * 100.0) / 100.0 : r;
}

} // namespace

double measure_resistor(int mode, double expected) {
    qvclock::Delay(DMMWAIT * 0.001);
    if (selectedDMM == DMM_KIND_HANDHELD) return ask_hand_held(mode, expected);

    std::array<double, SETTLE_WINDOW> window{};
    int position = 0;
    int overrange = 0;
    double value = 0.0;
    for (int taken = 0; taken < MAX_READINGS; ++taken) {
        int status = read_DMM(nDmm, &value);
        // A failed read leaves no usable reading, whatever the kind of DMM; a reading that is
        // not a number would pass every limit.
        if (DMMERROR || status == 2 || std::isnan(value)) return R_DMM_ERROR;
        if (value < 0) value = R_OPEN; // a reversed lead must not look like a good contact
        if (selectedDMM == DMM_KIND_KE2015) break;

        if (position == SETTLE_WINDOW) position = 0;
        window[position++] = round2(value);
        if (is_overrange(value)) {
            ++overrange;
        } else if (position == SETTLE_WINDOW) {
            auto [lo, hi] = std::minmax_element(window.begin(), window.end());
            double ratio = *lo / *hi;
            if (ratio > SETTLE_RATIO || std::isnan(ratio)) break; // five zeros count as settled
            window.fill(0.0);
            position = 0;
        }
        if (overrange >= MAX_OVERRANGE) break;

        if (selectedDMM == DMM_KIND_HP34401) {
            if (value > AGILENT_OVERLOAD) {
                value = R_OPEN;
                break;
            }
            if (value == 0.0) { // a dead short reads as open on this instrument
                value = R_OPEN;
                if (mode == MEAS_LT || mode == MEAS_ABOUT) break;
            }
        }
    }
    return value;
}

int getLimits(double nominal, double* expected, double* low, double* high, int* mode, int* closed) {
    if (nominal == R_OPEN_LIMIT) {
        *expected = R_OPEN_LIMIT;
        *low = R_OPEN_LIMIT;
        *high = 0.0;
        *mode = MEAS_GT;
        *closed = 0;
    } else {
        *expected = nominal;
        *low = nominal - 0.05 * nominal;
        *high = nominal + 0.05 * nominal;
        *mode = MEAS_LT;
        *closed = 1;
    }
    return 0;
}

int measure_and_report(int mode, double expected, short kind, double low, double high, const char* stepText,
                       const char* label) {
    do {
        result = measure_resistor(mode, expected);
        if (result == R_CANCEL) return -1;
    } while (ReturnSwitchResult(kind, result, low, high, stepText, label, &pass_fail) == 1);
    return pass_fail;
}
