#include "relay/scan_isolation992.h"

#include "relay/isolation_common.h"
#include "relay/relay_common.h"

namespace {

const char* bus_name(int bus) {
    return bus == 2 ? "BACK PLANE" : bus == 3 ? "FRONT PANEL" : "";
}

// A closed path through rows Y and refRow failed: row Y's relay is flagged, and the reference
// row's too unless an earlier row already proved it (exactly PASSCLOSED).
void blame_closed(int dc, int Y, int refRow, bool second) {
    isolation_flag(dc, Y, FAILCLOSED, second);
    if (isolation_flags(dc, refRow, second) != PASSCLOSED) isolation_flag(dc, refRow, FAILCLOSED, second);
}

} // namespace

int scan_isolation992(int dc, int refRow, int bus) {
    const char* name = bus_name(bus);
    const std::string title = relay_fmt("SCAN ISOLATION %s\n       DC%i,  %s", name, dc, relay_pole_text());
    if (const int idle = isolation_begin(title, "#46\n"); idle != RES_PASS) return idle;
    const IsolationWindow w = isolation_window(bus, true);
    isolation_separator();

    const bool second = bus == 3;
    // The card's columns 1 and 2 carry the DMM; its bus channels are one per row.
    const int x1 = (dc - 1) * MAX_X + 1, channels = (dc - 1) * MAX_Y;
    int result = RES_PASS;
    auto record = [&](int v, std::initializer_list<int> rows, int failBits, int passBits) {
        return isolation_record(v, &result, dc, rows, failBits, passBits, second);
    };
    // The closed path through rows Y and refRow in the window. Passed, #47 marks both relays
    // closed; #49, the last row's, hands its relay's flags to the reference row's. False when
    // the scan ends here.
    auto closed = [&](int Y, const std::string& text, const char* label, bool last) {
        const int v = relay_verdict(VERDICT_IR, MEAS_LT, w.expected, w.low, w.high, text, label);
        if (v == RES_CANCEL) {
            result = RES_CANCEL;
            return false;
        }
        if (v == RES_PASS) {
            isolation_flag(dc, Y, PASSCLOSED, second);
            if (last)
                isolation_flag_set(dc, refRow, isolation_flags(dc, Y, second) | PASSCLOSED, second);
            else
                isolation_flag(dc, refRow, PASSCLOSED, second);
            return true;
        }
        blame_closed(dc, Y, refRow, second);
        result = RES_FAIL;
        return !relay_stop_on_fail();
    };
    for (int Y = 1; Y <= MAX_Y; ++Y) {
        if (Y == refRow) continue;
        if (relay_stop_requested()) break;
        const std::string closeT = relay_fmt(" CLOSE DC%i  %s Iso %i-%i", dc, name, Y, refRow);
        const std::string open1T = relay_fmt(" OPEN  DC%i  %s Iso (%i)-%i", dc, name, Y, refRow);
        const std::string open2T = relay_fmt(" OPEN  DC%i  %s Iso %i-(%i)", dc, name, Y, refRow);
        isolation_crosspoint(Y, x1, 1);
        isolation_channel(bus, channels + Y, 1);
        isolation_crosspoint(refRow, x1 + 1, 1);
        isolation_channel(bus, channels + refRow, 1);

        relay_set_switchstr2(closeT);
        if (!closed(Y, closeT, "#47\n", false)) return result;

        // Row Y's channel open leaves nothing between the two rows: the path must be open, as
        // for the reference row's channel below (the window's middle would pass a welded one).
        isolation_channel(bus, channels + Y, 0);
        relay_set_switchstr2(open1T);
        int v = relay_verdict(VERDICT_GT, MEAS_GT, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, open1T, "#48\n");
        if (!record(v, {Y}, FAILOPEN, PASSOPEN)) return result;

        if (Y == MAX_Y - 1) {
            isolation_channel(bus, channels + Y, 1);
            if (!closed(Y, closeT, "#49\n", true)) return result;
            isolation_channel(bus, channels + refRow, 0);
            relay_set_switchstr2(open2T);
            v = relay_open_step(R_OPEN_LIMIT, open2T, "#50\n");
            if (!record(v, {refRow}, FAILOPEN, PASSOPEN)) return result;
        }
        qvsw_status = sw_clearCard(qvsw_handle);
        isolation_separator();
    }
    end_border(title);
    return result;
}
