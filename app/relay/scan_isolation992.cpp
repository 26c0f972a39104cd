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
    begin_border(title);
    qvsw_status = qvsw_clearCard(qvsw_handle);
    relay_set_switchstr1(title);
    const int idle = isolation_idle_check("#46\n");
    if (idle == RES_CANCEL) return RES_CANCEL;
    if (idle == RES_ABORT) {
        end_border(title);
        return RES_ABORT;
    }
    const IsolationWindow w = isolation_window(bus, true);
    isolation_separator();

    const bool second = bus == 3;
    // The card's columns 1 and 2 carry the DMM; its bus channels are one per row.
    const int x1 = (dc - 1) * MAX_X + 1, channels = (dc - 1) * MAX_Y;
    int result = RES_PASS;
    auto record = [&](int v, std::initializer_list<int> rows, int failBits, int passBits) {
        return isolation_record(v, &result, dc, rows, failBits, passBits, second);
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
        int v = relay_verdict(VERDICT_IR, MEAS_LT, w.expected, w.low, w.high, closeT, "#47\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        if (v == RES_PASS) {
            isolation_flag(dc, Y, PASSCLOSED, second);
            isolation_flag(dc, refRow, PASSCLOSED, second);
        } else {
            blame_closed(dc, Y, refRow, second);
            result = RES_FAIL;
            if (relay_stop_on_fail()) return result;
        }

        // Row Y's channel open leaves nothing between the two rows: the path must be open, as
        // for the reference row's channel below (the window's middle would pass a welded one).
        isolation_channel(bus, channels + Y, 0);
        relay_set_switchstr2(open1T);
        v = relay_verdict(VERDICT_GT, MEAS_GT, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, open1T, "#48\n");
        if (!record(v, {Y}, FAILOPEN, PASSOPEN)) return result;

        if (Y == MAX_Y - 1) {
            isolation_channel(bus, channels + Y, 1);
            v = relay_verdict(VERDICT_IR, MEAS_LT, w.expected, w.low, w.high, closeT, "#49\n");
            if (v == RES_CANCEL) return RES_CANCEL;
            if (v == RES_PASS) {
                isolation_flag(dc, Y, PASSCLOSED, second);
                isolation_flag_set(dc, refRow, isolation_flags(dc, Y, second) | PASSCLOSED, second);
            } else {
                blame_closed(dc, Y, refRow, second);
                result = RES_FAIL;
                if (relay_stop_on_fail()) return result;
            }
            isolation_channel(bus, channels + refRow, 0);
            relay_set_switchstr2(open2T);
            v = relay_open_step(R_OPEN_LIMIT, open2T, "#50\n");
            if (!record(v, {refRow}, FAILOPEN, PASSOPEN)) return result;
        }
        qvsw_status = qvsw_clearCard(qvsw_handle);
        isolation_separator();
    }
    end_border(title);
    return result;
}
