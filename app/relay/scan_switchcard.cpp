#include "relay/scan_switchcard.h"

#include "exec/step_registry.h"
#include "relay/contact_test.h"
#include "relay/contact_test_all.h"
#include "relay/display_matrix.h"
#include "relay/relay_common.h"
#include "relay/selectAorB.h"
#include "ui/ui.h"

void error_matrix() {
    relay_error_call("single matrix");
}

int scan_daughtercard(int card, int row, int fromColumn, int toColumn, int mode) {
    const std::string title =
        isMATRIX ? relay_fmt("SCAN BANK%i\nROW %i/%i   COLUMN %i to %i   %s RELAYS", defaultSUB, row, row + 1,
                             fromColumn, toColumn, relay_pole_text())
                 : relay_fmt("SCAN CARD %i\nROW %i/%i   COLUMN %i to %i   %s RELAYS", card, row, row + 1,
                             fromColumn, toColumn, relay_pole_text());
    begin_border(title.c_str());
    relay_set_switchstr1(title);
    int result = RES_PASS;

    if (mode & 1) {
        for (int X = fromColumn; X <= toColumn; ++X) {
            pass_fail = static_cast<short>(contact_test(card, row, X, mode));
            if (pass_fail == RES_ABORT || pass_fail == RES_CANCEL) return pass_fail;
            if (pass_fail == RES_FAIL) {
                result = RES_FAIL;
                if (relay_stop_on_fail()) return result;
            }
            if (relay_stop_requested()) break;
        }
    }
    if (mode & 2) {
        for (int X = fromColumn; X <= toColumn; ++X) {
            if (X == fromColumn) {
                // DC1 first: clears the module, proves its DMM columns and routes the DMM onto
                // the row pair. Without that route every reading on this card would be a false
                // FAIL, so its abort and cancel end the scan like any other.
                const int prepared = contact_test(1, row, 1, 1);
                if (prepared == RES_ABORT || prepared == RES_CANCEL) return prepared;
                if (prepared == RES_FAIL) {
                    result = RES_FAIL;
                    if (relay_stop_on_fail()) return result;
                }
                if (relay_stop_requested()) break;
            }
            pass_fail = static_cast<short>(contact_test_all(card, row, X));
            if (pass_fail == RES_ABORT || pass_fail == RES_CANCEL) return pass_fail;
            if (pass_fail == RES_FAIL) result = RES_FAIL;
            if (relay_stop_requested()) break;
        }
    }
    end_border(title.c_str());
    return result;
}

int scan_DC(int card) {
    int fitted = MAX_DC;
    if (isKORA && !relay_simulated_dmm() && !isDUAL && !is992) fitted = relay_dc_count(defaultSUB);
    // A card the module does not report, or one past the sizes it was configured with, is
    // refused: its columns do not exist.
    if (isKORA && (card > fitted || card > MAX_DC || card < 1)) {
        relay_popup("error daughtercard",
                    "selected DC exceeds number of DC installed\n\n        TEST WILL ABORT");
        return RES_ABORT;
    }
    if (relay_ask_for_adapter()) {
        const int adapter = selectAorB(card, 1);
        if (adapter == RES_CANCEL) return RES_CANCEL;
        if (adapter == RES_ABORT && relay_stop_on_error()) return RES_ABORT;
    }
    int result = RES_PASS;
    for (int row = 1; row <= MAX_Y; row += 2) {
        const int v = scan_daughtercard(card, row, 1, MAX_X, 1);
        if (v == RES_ABORT || v == RES_CANCEL) return v;
        if (v == RES_FAIL) {
            result = RES_FAIL;
            if (relay_stop_on_fail()) break;
        }
        if (relay_stop_requested()) {
            SDR = 0;
            return result;
        }
    }
    return result;
}

int scan_matrix_bank1() {
    disp_mode = 0;
    if (!relay_initialized()) return RES_ABORT;
    if (!isMATRIX) {
        error_matrix();
        return RES_ABORT;
    }
    defaultSUB = 1;
    return scan_DC(1);
}

int scan_matrix_bank2() {
    if (!relay_initialized()) return RES_ABORT;
    if (!isMATRIX) {
        error_matrix();
        return RES_ABORT;
    }
    const int banks = relay_bank_count();
    if (banks < 2) {
        relay_popup("error in function call",
                    relay_fmt("bank information exceeds limit of %i\n\n        TEST WILL ABORT", banks));
        return RES_ABORT;
    }
    defaultSUB = 2;
    return scan_DC(1);
}

namespace {

bool popup1_closed() {
    return QUITPOP1 || CANCELPOP1;
}

int popup1_value(int control) {
    int v = 0;
    GetCtrlVal(UI_Popup_Handle, control, &v);
    return v;
}

// Shows the partner row of the row entered; a row past the last one is refused and set back.
// Returns true when it had to correct the row.
bool show_partner() {
    int row = popup1_value(POPUP1_PNL_ROW);
    bool corrected = false;
    if (row > MAX_Y || row < 1) {
        relay_popup("error in data entry", "row number exceeds maximum");
        row = row < 1 ? 1 : row - 1 > MAX_Y ? MAX_Y : row - 1;
        SetCtrlVal(UI_Popup_Handle, POPUP1_PNL_ROW, row);
        corrected = true;
    }
    SetCtrlVal(UI_Popup_Handle, POPUP1_PNL_ROW_2, row == MAX_Y ? 1 : row + 1);
    return corrected;
}

// The single-crosspoint panel. Returns false on Cancel, STOP, or when nobody can answer.
bool ask_single_crosspoint() {
    QUITPOP1 = CANCELPOP1 = 0;
    SetCtrlAttribute(UI_Popup_Handle, POPUP1_PNL_SUB, ATTR_DIMMED, is992 ? 1 : 0);
    DisplayPanel(UI_Popup_Handle);
    const bool answered = relay_wait_for([] {
        // A row corrected just as OK was pressed is asked for again.
        if (show_partner() && QUITPOP1) {
            QUITPOP1 = 0;
            DisplayPanel(UI_Popup_Handle);
        }
        return popup1_closed();
    });
    if (!answered) HidePanel(UI_Popup_Handle);
    return answered && QUITPOP1 && !CANCELPOP1;
}

} // namespace

int scan_single() {
    if (!relay_initialized()) return RES_ABORT;
    if (!isKORA && !isMATRIX) {
        relay_error_call("matrix");
        return RES_ABORT;
    }
    qvsw_status = sw_clearCard(qvsw_handle);
    int row = 1, column = 1, card = 1, sub = 1;
    for (;;) {
        if (!ask_single_crosspoint()) return RES_ABORT;
        row = popup1_value(POPUP1_PNL_ROW);
        column = popup1_value(POPUP1_PNL_COLUMN);
        card = popup1_value(POPUP1_PNL_DC);
        sub = popup1_value(POPUP1_PNL_SUB);
        // Entries below 1 are refused like the ones above the maximum: neither names a relay.
        if (column > MAX_X || column < 1)
            relay_popup("error in data entry", "column number exceeds maximum");
        else if (card > MAX_DC || card < 1 || card > 12)
            relay_popup("error in data entry", "card number exceeds maximum");
        else if (!is992 && (sub > MAX_SUB || sub < 1))
            relay_popup("error in data entry", "subunit number exceeds maximum");
        else
            break;
    }
    if (is992) sub = 1;
    disp_mode |= 1 << (card - 1);
    if (relay_ask_for_adapter()) {
        const int adapter = selectAorB(card, 9);
        if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    }
    if (isMATRIX) defaultSUB = sub;
    scan_daughtercard(card, row, column, column, 9);
    if (isMATRIX) defaultSUB = 1;
    return pass_fail;
}

REGISTER_STEP(scan_matrix_bank1);
REGISTER_STEP(scan_matrix_bank2);
REGISTER_STEP(scan_single);
