// The QV KD-837 card (TVX860/880, tolvex family) through tolvex.
#include "dmm/all_dmm_functions.h"
#include "dmm/inhouse_drivers.h"
#include "exec/ruv_sup.h"
#include "ui/ui.h"

#include <fmt/printf.h>

namespace {

constexpr const char* kCalFile = "C:\\tvxcal.dat";
constexpr int kLowRange = 23;  // 4-wire 240 ohm
constexpr int kHighRange = 34; // 2-wire 2.4 MOhm
constexpr int kLowAperture = 17;
constexpr int kHighAperture = 9;
constexpr int kPositiveOverRange = 116;
constexpr int kNegativeOverRange = 117;
// Values above 123 are ids and types returned by the driver, not statuses.
constexpr int kLastDriverStatus = 123; // above: card ids and types, not statuses
constexpr int kFirstWarning = 100;

char errText[100]; // kept between calls, as the driver's text of the last error

const TvxImports& tvx() {
    return tvx_imports();
}

// Counts negative errors and positive codes up to 123 as statuses; zero and anything above 123 are
// not.
bool isStatus(int status) {
    return status != 0 && status <= kLastDriverStatus;
}

} // namespace

// Warnings (100 to 123) first get a popup with the code, then the driver's text; other statuses
// get the text alone. `status` is returned unchanged.
int ERR880(int status) {
    if (isStatus(status)) {
        errText[0] = '\0';
        const int n = tvx().DMMErrString(status, errText, sizeof errText);
        errText[n >= 0 && n < static_cast<int>(sizeof errText) ? n : sizeof errText - 1] = '\0';
        if (status >= kFirstWarning) {
            const std::string warning = fmt::sprintf(" ***WARNING:code %i***", status);
            MessagePopup("DMM Error", warning.c_str());
            ReturnMessage(warning.c_str());
        }
        MessagePopup("DMM Error", errText);
        ReturnMessage(errText);
    }
    return status;
}

int init_DMM_TVX880() {
    if (dmm_init_banner("\nKD-837/TVX860/880\n")) return 1;
    nDmm = inhouse_dmm_number();
    if (ERR880(tvx().DMMInit(nDmm, kCalFile)) < 0) return 2;
    const int id = ERR880(tvx().DMMGetID(nDmm));
    if (id > 0) ReturnMessage(fmt::sprintf("\nid:%i   ", id).c_str());
    // A type above 123 is not a status, so it passes through ERR880 without a popup.
    const int type = ERR880(tvx().DMMGetType(nDmm));
    if (type <= 0) return 2;
    ReturnMessage(fmt::sprintf("type:%i   ", type).c_str());
    double version = 0.0;
    tvx().DMMGetVer(nDmm, &version);
    ReturnMessage(fmt::sprintf("S/W version:%f\n", version).c_str());
    if (ERR880(tvx().DMMSetFuncRange(nDmm, kLowRange)) < 0) return 2;
    ERR880(tvx().DMMSetAperture(nDmm, kLowAperture));
    double aperture = 0.0;
    // Any nonzero status from the aperture read-back stops init with 2.
    if (ERR880(tvx().DMMGetAperture(nDmm, &aperture)) != 0) return 2;
    ReturnMessage(fmt::sprintf("aperture:%f s \n", aperture).c_str());
    ReturnMessage("...done\n");
    dmm_initialized = 1;
    return 1;
}

int read_DMM_TVX880(int, double* value) {
    DMMERROR = 0;
    double reading = 0.0;
    // Both overrange codes become DMM_OVERRANGE and are returned. Other statuses are read errors,
    // and any other value (zero or above 123) stores the reading and is returned.
    const int status = tvx().DMMRead(nDmm, &reading);
    if (isStatus(status)) {
        if (status == kPositiveOverRange || status == kNegativeOverRange) {
            *value = DMM_OVERRANGE;
            return status;
        }
        DMMERROR = 1;
        return dmm_read_error();
    }
    *value = reading;
    return status;
}

int setrange_DMM_TVX880(int, int code) {
    // The aperture is set before the range: 17 for the low range, 9 for the high one.
    if (code != kLowRange && code != kHighRange) return dmm_unknown_range();
    const bool low = code == kLowRange;
    ERR880(tvx().DMMSetAperture(nDmm, low ? kLowAperture : kHighAperture));
    const int status = tvx().DMMSetFuncRange(nDmm, code);
    // Only negative statuses fail; warnings are returned as they are.
    if (status < 0)
        return dmm_init_error(low ? "Set Function Range 4W 240 Ohm" : "Set Function Range 2W 2.4 MOhm",
                              low ? "Init DMM Error Set Function Range 4W 240 Ohm"
                                  : "Init DMM Error Set Function Range 2W 2.4 MOhm");
    return status;
}

// A terminate result of 1 maps to 1; anything else maps to 2.
int close_DMM_TVX880(int) {
    return tvx().DMMTerminate(nDmm) == 1 ? 1 : 2;
}

int autorange_DMM_TVX880(int dmm, int mode) {
    return tvx().DMMSetAutoRange(dmm, mode);
}
