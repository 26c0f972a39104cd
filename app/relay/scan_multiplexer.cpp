#include "relay/scan_multiplexer.h"

#include "exec/run_record.h"
#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/relay_common.h"
#include "relay/selectAorB.h"

namespace {

constexpr int kMaxBank = 20; // MATRIX holds banks 1 to 20

void channel(int bank, int ch, int state) {
    qvsw_status = sw_setChannelState(qvsw_handle, bank, ch, state);
}

// Records a channel verdict on its own cell (row 1) and on the bank summary cell (row 0).
void record(int bank, int ch, int bits) {
    relay_flag(bank, 1, ch, bits);
    relay_flag(bank, 0, 1, bits);
}

// Every channel closed inside the bank window (#22) and open again (#23).
int channel_scan(int bank, const std::string& title, int result) {
    const double expected = (MAX_RMUX[bank] + MIN_RMUX[bank]) / 2;
    ReturnMessage("-------------------\n");
    for (int ch = 1; ch <= MAX_X && ch <= 528; ++ch) {
        if (relay_stop_requested()) break;
        const std::string closeT = relay_fmt(" CLOSE bank%i ch%i", bank, ch);
        const std::string openT = relay_fmt("  OPEN bank%i ch%i", bank, ch);
        relay_set_switchstr2(closeT.substr(7));
        channel(bank, ch, 1);
        int v = relay_verdict(1, 1, expected, MIN_RMUX[bank], MAX_RMUX[bank], closeT, "#22\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        record(bank, ch, v ? PASSCLOSED : FAILCLOSED);
        if (!v) {
            result = RES_FAIL;
            if (relay_stop_on_fail()) return RES_FAIL;
        }
        relay_set_switchstr2(openT.substr(7));
        channel(bank, ch, 0);
        v = relay_verdict(0, 0, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, openT, "#23\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        record(bank, ch, v ? PASSOPEN : FAILOPEN);
        if (!v) {
            result = RES_FAIL;
            if (relay_stop_on_fail()) return RES_FAIL;
        }
        end_border(title.c_str());
    }
    return result;
}

// The idle reading r0 is a closed path: some channel is stuck. Closing a sound channel puts it
// in parallel and lowers the reading by more than 1 %; closing the stuck one changes nothing.
int weld_search(int bank, const std::string& title, double r0, int result) {
    const double expected = (MAX_RMUX[bank] + MIN_RMUX[bank]) / 2;
    const double limit = r0 - 0.01 * r0;
    for (int ch = 1; ch <= MAX_X && ch <= 528; ++ch) {
        if (relay_stop_requested()) break;
        channel(bank, ch, 1);
        int v = relay_verdict(2, 1, expected, 0.0, limit, relay_fmt("WELD TEST:CLOSE bank%i ch%i", bank, ch),
                              "#24\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        if (v) {
            record(bank, ch, PASSCLOSED);
        } else {
            relay_flag(bank, 1, ch, WELDED);
            relay_flag_set(bank, 0, 1, WELDED);
            if (relay_stop_on_fail()) return result;
        }
        channel(bank, ch, 0);
        v = relay_verdict(0, 0, expected, limit, 0.0, relay_fmt("WELD TEST:OPEN bank%i ch%i", bank, ch),
                          "#24a\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        if (v) {
            record(bank, ch, PASSOPEN);
        } else {
            relay_flag(bank, 1, ch, FAILOPEN);
            relay_flag_set(bank, 0, 1, FAILOPEN);
            if (relay_stop_on_fail()) return result;
        }
        end_border(title.c_str());
    }
    return result;
}

} // namespace

int scan_multiplexer(int bank) {
    run_record_limits_own(); // a bank scanned before in this step may have judged against its idle
    if (!isMUX) {
        relay_error_call("multiplexer");
        return RES_ABORT;
    }
    const int banks = relay_bank_count();
    if (bank > banks || bank < 1 || bank > kMaxBank) {
        relay_popup("error in function call",
                    relay_fmt("bank information exceeds limit of %i\n\n        TEST WILL ABORT", banks));
        return RES_ABORT;
    }
    if (relay_ask_for_adapter()) {
        const int adapter = selectAorB(0, 0);
        if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    }
    const std::string title = relay_fmt("SCAN MUX BANK%i  %s RELAYS", bank, relay_pole_text());
    begin_border(title.c_str());
    qvsw_status = sw_clearSub(qvsw_handle, bank);
    relay_set_switchstr1(title);
    relay_set_switchstr2("IDLE");

    const int idle = relay_verdict(0, 0, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, "IDLE", "#21\n");
    if (idle == RES_CANCEL) return RES_CANCEL;
    const double r0 = result;
    // A failed idle check is a FAIL of the bank whichever way the scan goes on.
    const int start = idle ? RES_PASS : RES_FAIL;
    if (idle || r0 > MAX_RMUX[1]) return channel_scan(bank, title, start);
    run_record_limits_from_last_reading();
    return weld_search(bank, title, r0, start);
}

int scan_mux_bank1() {
    disp_mode = 0;
    if (!relay_initialized()) return RES_ABORT;
    return scan_multiplexer(1);
}

int scan_mux_bank2() {
    disp_mode = 0;
    if (!relay_initialized()) return RES_ABORT;
    return scan_multiplexer(2);
}

int scan_mux_bank3tobankn() {
    disp_mode = 0;
    if (!relay_initialized()) return RES_ABORT;
    const int banks = relay_bank_count();
    int result = RES_PASS;
    for (int bank = 3; bank <= banks && bank <= kMaxBank; ++bank) {
        const int v = scan_multiplexer(bank);
        if (v == RES_FAIL) {
            result = RES_FAIL;
            if (relay_stop_on_fail()) return result;
        }
        if (v == RES_ABORT) return RES_ABORT;
        // An operator cancel ends this bank only; the next bank is scanned.
        if (relay_stop_requested()) {
            SDR = 0;
            return result;
        }
    }
    return result;
}

REGISTER_STEP(scan_mux_bank1);
REGISTER_STEP(scan_mux_bank2);
REGISTER_STEP(scan_mux_bank3tobankn);
