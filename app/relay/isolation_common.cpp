/*
 * Helpers the isolation scans call around each judged step: entry checks and card count,
 * isolation_begin with its idle check, relay moves through the qvsw session, and isolation_record,
 * which ORs pass or fail bits into row 0 of MATRIX. Each flag change first passes the old flags
 * and new bits to relay_note_verdict, then calls fault_map_changed.
 */
#include "relay/isolation_common.h"

#include "exec/fault_map.h"
#include "relay/relay_classify.h"
#include "relay/relay_common.h"
#include "relay/scan_kora.h"
#include "relay/selectAorB.h"

namespace {

// A card or column past MATRIX's bounds gives nullptr, so the writers skip it and isolation_flags
// reads 0.
MatrixCell* isolation_cell(int dc, int column) {
    if (dc < 0 || dc > MATRIX_MAX_DC || column < 0 || column > MATRIX_MAX_X) return nullptr;
    return &MATRIX[dc][0][column];
}

void abort_popup(const char* title, const char* text) {
    relay_popup(title, relay_fmt("%s\n\n        TEST WILL ABORT", text));
}

} // namespace

// The first failing check ends the step with a popup, in this order: initialization, KORA type,
// dual-bus (selected only), simulated DMM, no isolation relays fitted, KM-992 (selected only).
bool isolation_entry_checks(bool selected) {
    if (!relay_initialized()) return false;
    if (!isKORA) {
        error_kora();
        return false;
    }
    if (selected && isDUAL) {
        abort_popup("error in function call", "function for DUAL KORA modules not implemented");
        return false;
    }
    if (relay_simulated_dmm()) {
        abort_popup("error in function", "simulation for isolation relays not allowed");
        return false;
    }
    const bool known = usedRLXmodule >= 0 && usedRLXmodule < RLX_MODULE_ENTRIES;
    if (known && RLXmodules[usedRLXmodule].noIsolation == 1) {
        abort_popup("error in function", "KORA type has no isolation relays fitted");
        return false;
    }
    if (selected && is992) {
        abort_popup("error in function call", "function not for KORA KM-992 types applicable");
        return false;
    }
    return true;
}

int isolation_dc_count() {
    if (isDUAL || is992) return MAX_DC;
    // Counted like the start-up counts it (0 is one card). Cards past the sizes the module was
    // configured with have no columns: scanning them would judge paths that do not exist.
    int n = relay_dc_count(1);
    // E.g. a module reporting 3 cards with MAX_DC 2 gets the popup and 0, so no card is scanned.
    if (n <= 0) n = 1;
    if (n > MAX_DC) {
        relay_popup(
            "error daughtercard",
            relay_fmt("module reports %i daughter cards, its sizes hold %i\n\n        TEST WILL ABORT", n,
                      MAX_DC));
        return 0;
    }
    return n;
}

int isolation_adapter(int dc) {
    // With the panel's ask-for-adapter check off, the scan goes on as PASS without asking.
    return relay_ask_for_adapter() ? selectAorB(dc, 4) : RES_PASS;
}

IsolationWindow isolation_window(int bus, bool risolOnly) {
    // Only the B bus of a dual-bus module uses the YB limits, expected at their midpoint (limits
    // 100 and 300 expect 200).
    if (isDUAL && bus == 3 && !risolOnly)
        return {(MAX_YB_RISOL + MIN_YB_RISOL) / 2, MIN_YB_RISOL, MAX_YB_RISOL};
    return {RISOL[AorB], MIN_RISOL[AorB], MAX_RISOL[AorB]};
}

int isolation_idle_check(const char* label) {
    relay_set_switchstr2("IDLE");
    // Any result other than cancel or PASS, with every relay open, aborts the step.
    const int v = relay_verdict(VERDICT_GT, MEAS_GT, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, "IDLE", label);
    if (v == RES_CANCEL) return RES_CANCEL;
    if (v == RES_PASS) return RES_PASS;
    const char* text = "idle state not as expected (OPEN CONTACTS)\n\n        TEST WILL ABORT";
    ReturnMessage(text);
    relay_popup("FAIL detected", text);
    return RES_ABORT;
}

int isolation_begin(const std::string& title, const char* idleLabel) {
    begin_border(title);
    qvsw_status = sw_clearCard(qvsw_handle);
    relay_set_switchstr1(title);
    const int idle = isolation_idle_check(idleLabel);
    // Only the abort closes the border here; otherwise it stays open for the caller.
    if (idle == RES_ABORT) end_border(title);
    return idle;
}

void isolation_relay(int dc, int row, bool close) {
    int state = 0;
    qvsw_status = sw_operateSwitch(qvsw_handle, 1, QVSW_SWITCH_ISOLATION, dc, row, 1,
                                   close ? QVSW_ACTION_CLOSE : QVSW_ACTION_OPEN, &state);
}

void isolation_flag(int dc, int column, int bits, bool second) {
    MatrixCell* c = isolation_cell(dc, column);
    if (!c) return;
    int& flags = second ? c->flags2 : c->flags;
    // Noted before the OR, so the classifier sees the old flags; 0 there makes it start the cell's
    // evidence afresh.
    relay_note_verdict(dc, 0, column, flags, bits, second);
    flags |= bits;
    fault_map_changed();
}

int isolation_flags(int dc, int column, bool second) {
    const MatrixCell* c = isolation_cell(dc, column);
    return c ? (second ? c->flags2 : c->flags) : 0;
}

void isolation_flag_set(int dc, int column, int bits, bool second) {
    MatrixCell* c = isolation_cell(dc, column);
    if (!c) return;
    relay_note_verdict(dc, 0, column, 0, bits, second);
    (second ? c->flags2 : c->flags) = bits;
    fault_map_changed();
}

bool isolation_record(int v, int* result, int dc, std::initializer_list<int> columns, int failBits,
                      int passBits, bool second) {
    // A cancel flags nothing. Otherwise every column gets passBits or failBits; a FAIL stores
    // RES_FAIL and the scan goes on only with Stop on FAIL off, while a PASS leaves *result
    // untouched.
    if (v == RES_CANCEL) {
        *result = RES_CANCEL;
        return false;
    }
    for (int column : columns)
        isolation_flag(dc, column, v == RES_PASS ? passBits : failBits, second);
    if (v == RES_PASS) return true;
    *result = RES_FAIL;
    return !relay_stop_on_fail();
}

void isolation_crosspoint(int row, int column, int state) {
    qvsw_status = sw_setCrosspointState(qvsw_handle, 1, row, column, state);
}

void isolation_channel(int sub, int channel, int state) {
    qvsw_status = sw_setChannelState(qvsw_handle, sub, channel, state);
}

void isolation_separator() {
    ReturnMessage("-------------------\n");
}
