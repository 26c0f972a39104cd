#include "relay/scan_isolation.h"

#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/isolation_common.h"
#include "relay/relay_common.h"
#include "relay/scan_isolation992.h"

namespace {

// One call of scan_isolation: the card, the bus and what the steps of a row share.
struct IsoScan {
    int dc = 1, refRow = 1, bus = 0;
    IsolationWindow window{};
    int offset = 0; // flag column of row Y: Y + offset (the B bus follows the A bus)
    int result = RES_PASS;
    std::string closeT, open1T, open2T;

    int col(int row) const { return row + offset; }
    // The isolation relay of `row` on card `card`: a bus channel on the dual-bus model (one
    // channel per row and card), else the card's isolation switch.
    void iso(int card, int row, bool close) const {
        if (isDUAL)
            isolation_channel(bus, row + MAX_Y * (card - 1), close ? 1 : 0);
        else
            isolation_relay(card, row, close);
    }
};

const char* bus_name(int bus) {
    return bus == 2 ? "YA BUS" : bus == 3 ? "YB BUS" : "";
}

void row_texts(IsoScan& s, int Y) {
    // The OPEN texts of DC1 carry two blanks after OPEN, those of further cards one.
    const char* open1 = s.dc == 1 ? " OPEN  DC%i  Isolation (%i)-%i" : " OPEN DC%i  Isolation (%i)-%i";
    const char* open2 = s.dc == 1 ? " OPEN  DC%i  Isolation %i-(%i)" : " OPEN DC%i  Isolation %i-(%i)";
    s.closeT = relay_fmt(" CLOSE DC%i  Isolation %i-%i", s.dc, Y, s.refRow);
    s.open1T = relay_fmt(open1, s.dc, Y, s.refRow);
    s.open2T = relay_fmt(open2, s.dc, Y, s.refRow);
    if (isDUAL) {
        const std::string tail = std::string("  ") + bus_name(s.bus);
        s.closeT += tail;
        s.open1T += tail;
        s.open2T += tail;
    }
}

// DC1: the path through the isolation relays of rows Y and refRow must measure inside the window,
// and go open when either relay opens. Returns false when the scan ends here.
bool first_card_row(IsoScan& s, int Y) {
    const IsolationWindow& w = s.window;
    relay_set_switchstr2(s.closeT);
    int v = relay_verdict(VERDICT_IR, MEAS_LT, w.expected, w.low, w.high, s.closeT, "#14\n");
    if (!isolation_record(v, &s.result, 1, {s.col(Y), s.col(s.refRow)}, FAILCLOSED, PASSCLOSED)) return false;

    // With row Y's relay open nothing else joins the two rows: the path must be open, as it must
    // be for the reference row's relay below. The window's middle would pass a welded relay
    // whose closed path lies above it.
    s.iso(1, Y, false);
    relay_set_switchstr2(s.open1T);
    v = relay_verdict(VERDICT_GT, MEAS_GT, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, s.open1T, "#15\n");
    if (!isolation_record(v, &s.result, 1, {s.col(Y)}, FAILOPEN, PASSOPEN)) return false;

    if (Y != MAX_Y - 1) return true;
    // The reference row's own relay, once per card.
    s.iso(1, Y, true);
    if (relay_unjudged_reading(MEAS_LT, w.expected) == RES_CANCEL) {
        s.result = RES_CANCEL;
        return false;
    }
    s.iso(1, s.refRow, false);
    relay_set_switchstr2(s.open2T);
    v = relay_open_step(R_OPEN_LIMIT, s.open2T, "#16\n");
    return isolation_record(v, &s.result, 1, {s.col(s.refRow)}, FAILOPEN, PASSOPEN);
}

// A further card, reached from DC1 over the bus: its column 1 on rows Y and refRow closes a loop
// of eight contacts; opening one of its isolation relays leaves the bus path of DC1.
bool further_card_row(IsoScan& s, int Y) {
    const IsolationWindow& w = s.window;
    const int dc = s.dc, off = (dc - 1) * MAX_X;
    relay_set_switchstr2(s.closeT.substr(7));
    int v = relay_verdict(VERDICT_IR, MEAS_LT, w.expected, w.low, w.high, s.closeT, "#17\n");
    if (!isolation_record(v, &s.result, dc, {s.col(Y), s.col(s.refRow)}, FAILCLOSED, PASSCLOSED))
        return false;

    isolation_crosspoint(Y, off + 1, 1);
    isolation_crosspoint(s.refRow, off + 1, 1);
    if (isDUAL) {
        isolation_channel(s.bus, Y + MAX_Y * (dc - 1), 1);
        isolation_channel(s.bus, s.refRow + MAX_Y * (dc - 1), 1);
    }
    const double contact = RCONTACT8[AorB];
    v = relay_verdict(VERDICT_LT, MEAS_LT, contact, 0.0, contact, s.closeT, "#18\n");
    if (!isolation_record(v, &s.result, dc, {s.col(Y), s.col(s.refRow)}, FAILCLOSED, PASSCLOSED))
        return false;

    // Opening the relay leaves DC1's path through the adapter's isolation resistor, which reads a
    // few tenths above the resistor itself; a welded relay keeps the loop's eight contacts. The
    // window's low limit tells the two apart: its middle fails a sound resistor at the low end of
    // its tolerance.
    s.iso(dc, Y, false);
    v = relay_open_step(w.low, s.open1T, "#19\n");
    if (!isolation_record(v, &s.result, dc, {s.col(Y)}, FAILOPEN, PASSOPEN)) return false;

    if (Y != MAX_Y - 1) return true;
    s.iso(dc, Y, true);
    if (relay_unjudged_reading(MEAS_LT, contact) == RES_CANCEL) {
        s.result = RES_CANCEL;
        return false;
    }
    s.iso(dc, s.refRow, false);
    v = relay_open_step(w.low, s.open2T, "#20\n");
    return isolation_record(v, &s.result, dc, {s.col(s.refRow)}, FAILOPEN, PASSOPEN);
}

// Ends the step on 2 or -1, and on 0 with Stop on FAIL; a 0 otherwise only marks the step.
bool take(int v, int* result) {
    if (v == RES_ABORT || v == RES_CANCEL) {
        *result = v;
        return false;
    }
    if (v == RES_FAIL) {
        *result = RES_FAIL;
        if (relay_stop_on_fail()) return false;
    }
    return true;
}

} // namespace

int scan_isolation(int dc, int refRow, int bus) {
    const std::string title = relay_fmt("SCAN ISOLATION DC%i %s RELAYS", dc, relay_pole_text());
    if (const int idle = isolation_begin(title, "#13\n"); idle != RES_PASS) return idle;
    IsoScan s;
    s.dc = dc, s.refRow = refRow, s.bus = bus;
    s.window = isolation_window(bus);
    s.offset = isDUAL ? MAX_Y * (bus - 2) : 0;
    isolation_separator();
    for (int Y = 1; Y <= MAX_Y; ++Y) {
        if (Y == refRow) continue;
        if (relay_stop_requested()) break;
        row_texts(s, Y);
        isolation_crosspoint(Y, 1, 1);
        isolation_crosspoint(refRow, 2, 1);
        if (isDUAL) {
            isolation_channel(bus, Y, 1);
            isolation_channel(bus, refRow, 1);
        }
        if (!(dc == 1 ? first_card_row(s, Y) : further_card_row(s, Y))) return s.result;
        qvsw_status = sw_clearSub(qvsw_handle, 1);
        if (isDUAL) qvsw_status = sw_clearSub(qvsw_handle, bus);
        isolation_separator();
    }
    end_border(title);
    return s.result;
}

int scan_all_isolation() {
    if (!isolation_entry_checks(false)) return RES_ABORT;
    const int n = isolation_dc_count();
    if (n == 0) return RES_ABORT;
    disp_mode = 0;
    auto adapter = [](int dc) {
        const int v = isolation_adapter(dc);
        if (v == RES_CANCEL) return RES_CANCEL;
        return v == RES_ABORT && relay_stop_on_error() ? RES_ABORT : RES_PASS;
    };
    if (!is992)
        if (const int v = adapter(1); v != RES_PASS) return v;
    int result = RES_PASS;
    for (int dc = 1; dc <= n && dc <= 12; ++dc) {
        if (is992) {
            if (const int v = adapter(dc); v != RES_PASS) return v;
            if (!take(scan_isolation992(dc, MAX_Y, 2), &result)) return result;
            if (!take(scan_isolation992(dc, MAX_Y, 3), &result)) return result;
        } else if (isDUAL) {
            if (!take(scan_isolation(dc, MAX_Y, 2), &result)) return result;
            if (!take(scan_isolation(dc, MAX_Y, 3), &result)) return result;
        } else if (!take(scan_isolation(dc, MAX_Y, 0), &result)) {
            return result;
        }
        if (relay_stop_requested()) {
            SDR = 0;
            return result;
        }
    }
    return result;
}

REGISTER_STEP(scan_all_isolation);
