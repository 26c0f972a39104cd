#include "relay/scan_isolation_selected.h"

#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/isolation_common.h"
#include "relay/relay_common.h"
#include "ui/ui.h"

namespace {

int panel_value(int control) {
    int v = 0;
    GetCtrlVal(UI_DCselect_Handle, control, &v);
    return v;
}

// The DC selection panel until it names two different cards of the n fitted. False on Cancel,
// STOP, or when nobody can answer.
bool ask_dc_pair(int n, int* first, int* second) {
    for (;;) {
        QUITPOP1 = CANCELPOP1 = 0;
        DisplayPanel(UI_DCselect_Handle);
        if (!relay_wait_for([] { return QUITPOP1 || CANCELPOP1; })) {
            HidePanel(UI_DCselect_Handle);
            return false;
        }
        if (CANCELPOP1) return false;
        *first = panel_value(DCSELECT_DC1ST);
        *second = panel_value(DCSELECT_DC2ND);
        // A card below 1 names no card either; it is refused like one above the count.
        if (*first == *second)
            relay_popup("error in data entry", "daughtercards must have different numbers");
        else if (*first > n || *second > n || *first < 1 || *second < 1)
            relay_popup("error in data entry", "card number exceeds maximum");
        else
            return true;
    }
}

// One isolation relay opened and closed again while the loop through both cards stands: open,
// the adapter's isolation resistor joins the rows, at least the window's low limit (a welded
// relay keeps the loop's eight contacts; the window's middle would fail a sound resistor at the
// low end of its tolerance); closed, eight contacts.
// False when the scan ends here.
bool open_and_close(int dc, int row, double openLow, const char* openLabel, const char* closeLabel,
                    int* result) {
    isolation_relay(dc, row, false);
    std::string text = relay_fmt("OPEN Isolationrelays Y%i on DC%i", row, dc);
    relay_set_switchstr2(text);
    int v = relay_open_step(openLow, text, openLabel);
    if (!isolation_record(v, result, dc, {row}, FAILOPEN, PASSOPEN)) return false;

    isolation_relay(dc, row, true);
    text = relay_fmt("CLOSE Isolationrelays Y%i on DC%i", row, dc);
    relay_set_switchstr2(text);
    v = relay_closed_step(RCONTACT8[AorB], text, closeLabel);
    return isolation_record(v, result, dc, {row}, FAILCLOSED, PASSCLOSED);
}

// #28 and #29 leave no flags: a FAIL there says nothing about one relay.
bool route_step(int v, int* result) {
    if (v == RES_CANCEL) {
        *result = RES_CANCEL;
        return false;
    }
    if (v == RES_PASS) return true;
    *result = RES_FAIL;
    return !relay_stop_on_fail();
}

} // namespace

int scan_isolation_selected(int dcA, int dcB, int rows, int bus) {
    const std::string title = relay_fmt("SCAN ISOLATION RELAYS, SELECTED DC%i to DC%i", dcA, dcB);
    if (const int idle = isolation_begin(title, "#13\n"); idle != RES_PASS) return idle;
    const IsolationWindow w = isolation_window(bus);
    SDR = 0;
    if (rows > MAX_Y) rows = MAX_Y;
    const int colA = (dcA - 1) * MAX_X + 1, colB = (dcB - 1) * MAX_X + 1;
    int result = RES_PASS;
    for (int Y = 1; Y <= rows; Y += 2) {
        if (relay_stop_requested()) break;
        // With an odd number of rows the last one pairs with row 1, as in the contact test.
        const int Y1 = Y + 1 <= rows ? Y + 1 : 1;
        isolation_separator();
        isolation_crosspoint(Y, colA, 1);
        isolation_crosspoint(Y1, colA + 1, 1);
        std::string text =
            relay_fmt("CONNECT DMM on DC%i (Y-X:Y-X) %i-%i:%i-%i  (Xoffset:%i)", dcA, Y, 1, Y1, 2, colA);
        relay_set_switchstr2(text);
        // The DMM on two rows of dcA: only the isolation resistor joins them yet.
        if (!route_step(relay_open_step(w.low, text, "#28\n"), &result)) return result;

        isolation_crosspoint(Y, colB, 1);
        isolation_crosspoint(Y1, colB, 1);
        text = relay_fmt("CLOSE LOOP on DC%i (Y-X:Y-X) %i-%i:%i-%i  (Xoffset:%i)", dcB, Y, 1, Y1, 1, colB);
        relay_set_switchstr2(text);
        if (!route_step(relay_closed_step(RCONTACT8[AorB], text, "#29\n"), &result)) return result;

        if (!open_and_close(dcA, Y, w.low, "#30\n", "#31\n", &result) ||
            !open_and_close(dcA, Y1, w.low, "#32\n", "#33\n", &result) ||
            !open_and_close(dcB, Y, w.low, "#34\n", "#35\n", &result) ||
            !open_and_close(dcB, Y1, w.low, "#36\n", "#37\n", &result))
            return result;
        qvsw_status = sw_clearSub(qvsw_handle, 1);
    }
    // Bus 0 is the single bus: it has no sub-unit of its own.
    if (bus > 0) qvsw_status = sw_clearSub(qvsw_handle, bus);
    end_border(title);
    return result;
}

int scan_all_isolation_selected() {
    if (!isolation_entry_checks(true)) return RES_ABORT;
    const int n = isolation_dc_count();
    if (n == 0) return RES_ABORT;
    int first = 0, second = 0;
    if (!ask_dc_pair(n, &first, &second)) return RES_ABORT;
    // Each card's bit once, however often the step runs.
    disp_mode |= 1 << (first - 1);
    disp_mode |= 1 << (second - 1);
    const int adapter = isolation_adapter(first);
    if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    // A STOP pressed at the adapter question ends the step before any relay moves.
    if (relay_stop_requested()) {
        SDR = 0;
        return RES_ABORT;
    }
    return scan_isolation_selected(first, second, MAX_Y, 0);
}

REGISTER_STEP(scan_all_isolation_selected);
