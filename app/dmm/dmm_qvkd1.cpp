// The QV KD-473 card (TPX810/830, tolpix family) through tolwrap.
#include "dmm/all_dmm_functions.h"
#include "dmm/inhouse_drivers.h"
#include "exec/ruv_sup.h"
#include "ui/ui.h"

#include <fmt/printf.h>
#include <qvclock/clock.h>

namespace {

constexpr const char* kCalFile = "C:\\vxcacal.dat";
constexpr int kLowRange = 17;  // 4-wire 300 ohm
constexpr int kHighRange = 26; // 2-wire 3 MOhm
constexpr int kOverrange = -3;
// The settle delay follows every range request, including refused codes.
constexpr double kRangeSettleSeconds = 0.075;

// Holds the driver's text of the last error. ERRKD1 fills it.
char errText[100]; // kept between calls, as the driver's text of the last error

const TwImports& tw() {
    return tw_imports();
}

} // namespace

// Acts only on negative statuses and returns `status` unchanged, so positive values such as ids
// and types pass through as data.
int ERRKD1(int status) {
    if (status < 0) {
        errText[0] = '\0';
        const int n = tw().DMMErrString(status, errText, sizeof errText);
        // `n` is the length the driver reports. Out-of-buffer lengths terminate at the last byte;
        // for example, n = 150 puts the NUL at index 99.
        errText[n >= 0 && n < static_cast<int>(sizeof errText) ? n : sizeof errText - 1] = '\0';
        MessagePopup("DMM Error", errText);
        ReturnMessage(errText);
    }
    return status;
}

int init_DMM_QVKD1() {
    if (dmm_init_banner("\nKD-473/TPX810/830\n")) return 1;
    nDmm = inhouse_dmm_number();
    if (ERRKD1(tw().DMMInit(nDmm, kCalFile)) < 0) return 2;
    const int id = ERRKD1(tw().DMMGetID(nDmm));
    if (id > 0) ReturnMessage(fmt::sprintf("\nid:%i   ", id).c_str());
    const int type = ERRKD1(tw().DMMGetType(nDmm));
    // A type of zero or less stops init with 2; a zero type gives no popup, since ERRKD1 acts only
    // on negative statuses.
    if (type <= 0) return 2;
    ReturnMessage(fmt::sprintf("type:%i   ", type).c_str());
    double version = 0.0;
    ERRKD1(tw().DMMGetVer(nDmm, &version));
    ReturnMessage(fmt::sprintf("S/W version:%f\n", version).c_str());
    // The low range runs at 100 samples/s; setrange_DMM_QVKD1 drops to 50 for the high range.
    if (ERRKD1(tw().DMMSetRate(nDmm, 100)) < 0) return 2;
    double rate = 0.0;
    if (ERRKD1(tw().DMMGetRate(nDmm, &rate)) == 0)
        ReturnMessage(fmt::sprintf("rate:%f samples/s \n", rate).c_str());
    if (ERRKD1(tw().DMMSetFuncRange(nDmm, kLowRange)) < 0) return 2;
    ReturnMessage("...done\n");
    dmm_initialized = 1;
    return 1;
}

int read_DMM_QVKD1(int, double* value) {
    // Cleared on every read and set only for errors other than overrange.
    DMMERROR = 0;
    double reading = 0.0;
    const int status = tw().DMMRead(nDmm, &reading);
    // Overrange returns the driver's -3 status together with DMM_OVERRANGE, so callers get a
    // negative status along with a value.
    if (status == kOverrange) {
        *value = DMM_OVERRANGE;
        return status;
    }
    if (status < 0) {
        DMMERROR = 1;
        return dmm_read_error();
    }
    *value = reading;
    return status;
}

int setrange_DMM_QVKD1(int, int code) {
    int status = 0;
    // Only the driver's range codes 17 and 26 are taken here, not 0 and 1 as in the other kinds.
    if (code == kLowRange || code == kHighRange) {
        const bool low = code == kLowRange;
        status = tw().DMMSetFuncRange(nDmm, code);
        if (status < 0)
            status = dmm_init_error(low ? "Set Function Range 4W 300 Ohm" : "Set Function Range 2W 3 MOhm",
                                    low ? "Init DMM Error Set Function Range 4W 300 Ohm"
                                        : "Init DMM Error Set Function Range 2W 3 MOhm");
        if (ERRKD1(tw().DMMSetRate(nDmm, low ? 100 : 50)) < 0) return 2;
    } else {
        MessagePopup("Init DMM Error", "Set Function Range:Unknown Range");
        ReturnMessage("Init DMM Error:Set Function Range:Unknown Range");
        status = 2;
    }
    qvclock::Delay(kRangeSettleSeconds);
    return status;
}

int close_DMM_QVKD1(int) {
    // A terminate result of 1 maps to 1; anything else maps to 2.
    return ERRKD1(tw().DMMTerminate(nDmm)) == 1 ? 1 : 2;
}

// Passes straight to the driver, using the dmm argument rather than nDmm.
int autorange_DMM_QVKD1(int dmm, int mode) {
    return tw().DMMSetAutoRange(dmm, mode);
}

int function_DMM_QVKD1(int dmm, int function) {
    return tw().DMMSetFunction(dmm, function);
}
