/*
 * Runs the KORA daughter-card scans that are registered as test-list steps. The twelve per-card
 * wrappers all go through scan_one_dc, which checks the module and marks its card in the fault map
 * before calling scan_DC. scan_all instead clears that map and walks every card from DC1, two rows
 * at a time. Both return RES_ABORT for an uninitialized or non-KORA module.
 */
#include "relay/scan_kora.h"

#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/relay_common.h"
#include "relay/scan_switchcard.h"
#include "relay/selectAorB.h"

void error_kora() {
    relay_error_call("KORA");
}

namespace {

// One daughter card through its own DMM columns; the fault map then shows this card.
int scan_one_dc(int n) {
    if (!relay_initialized()) return RES_ABORT;
    if (!isKORA) {
        error_kora();
        return RES_ABORT;
    }
    // Bit n-1 per card: DC3 sets bit 2 (value 4), and bits set by earlier steps stay.
    disp_mode |= 1 << (n - 1);
    return scan_DC(n);
}

} // namespace

int scan_DC1() {
    return scan_one_dc(1);
}
int scan_DC2() {
    return scan_one_dc(2);
}
int scan_DC3() {
    return scan_one_dc(3);
}
int scan_DC4() {
    return scan_one_dc(4);
}
int scan_DC5() {
    return scan_one_dc(5);
}
int scan_DC6() {
    return scan_one_dc(6);
}
int scan_DC7() {
    return scan_one_dc(7);
}
int scan_DC8() {
    return scan_one_dc(8);
}
int scan_DC9() {
    return scan_one_dc(9);
}
int scan_DC10() {
    return scan_one_dc(10);
}
int scan_DC11() {
    return scan_one_dc(11);
}
int scan_DC12() {
    return scan_one_dc(12);
}

int scan_all() {
    // Cleared before any check, so even an aborted scan_all leaves no card bits behind.
    disp_mode = 0;
    if (!relay_initialized()) return RES_ABORT;
    if (!isKORA) {
        error_kora();
        return RES_ABORT;
    }
    if (is992) {
        relay_popup("error in function call",
                    "function not for KORA KM-992 types applicable\n\n        TEST WILL ABORT");
        return RES_ABORT;
    }
    if (relay_ask_for_adapter()) {
        const int adapter = selectAorB(1, 2);
        if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    }
    int result = RES_PASS;
    for (int dc = 1; dc <= MAX_DC && dc <= 20; ++dc) {
        // Row steps by two and stays below MAX_Y: with MAX_Y 4 it takes rows 1 and 3.
        for (int row = 1; row < MAX_Y; row += 2) {
            const int v = scan_daughtercard(dc, row, 1, MAX_X, dc == 1 ? 1 : 2);
            if (v == RES_ABORT || v == RES_CANCEL) return v;
            // A FAIL is kept and the scan goes on unless Stop on FAIL is set, while an abort or
            // cancel ends it at once.
            if (v == RES_FAIL) {
                result = RES_FAIL;
                if (relay_stop_on_fail()) return result;
            }
            // Checked after every row, so STOP takes effect between rows and keeps any FAIL
            // already recorded.
            if (relay_stop_requested()) {
                SDR = 0;
                return result;
            }
        }
    }
    return result;
}

REGISTER_STEP(scan_DC1);
REGISTER_STEP(scan_DC2);
REGISTER_STEP(scan_DC3);
REGISTER_STEP(scan_DC4);
REGISTER_STEP(scan_DC5);
REGISTER_STEP(scan_DC6);
REGISTER_STEP(scan_DC7);
REGISTER_STEP(scan_DC8);
REGISTER_STEP(scan_DC9);
REGISTER_STEP(scan_DC10);
REGISTER_STEP(scan_DC11);
REGISTER_STEP(scan_DC12);
REGISTER_STEP(scan_all);
