#include "relay/contact_test_all.h"

#include "qvclock/clock.h"
#include "relay/relay_common.h"

namespace {

// One crosspoint of the card under test: on the dual-bus model through the matrix sub-unit,
// otherwise as a crosspoint switch of the card's segment.
struct Crosspoint {
    int row, column, number, segment;
    void set(int state) const {
        if (isDUAL) {
            qvsw_status = sw_setCrosspointState(qvsw_handle, 1, row, column, state);
        } else {
            int s = 0;
            qvsw_status = sw_operateSwitch(qvsw_handle, 1, 0, segment, number, 1, state ? 2 : 1, &s);
        }
    }
};

} // namespace

int contact_test_all(int card, int row, int column) {
    ReturnMessage("------------------------\n");
    if (row < 1 || row >= MAX_Y || row > 15 || card < 2 || card > 20) return RES_FAIL;
    const int y0 = row, y1 = row + 1, X = column, dc = card;
    const int off = (card - 1) * MAX_X;
    // With a contact of this card open, DC1's route still joins the two rows through the adapter's
    // isolation resistor, which reads a few tenths above the resistor itself; a welded contact
    // keeps the loop's contacts. The isolation window's low limit tells the two apart: its middle
    // fails a sound resistor at the low end of its tolerance.
    const double openLimit = MIN_RISOL[AorB];
    const Crosspoint first{y0, X + off, X + (y0 - 1) * MAX_X, dc};
    const Crosspoint second{y1, X + off, X + y0 * MAX_X, dc};
    const std::string closeText =
        relay_fmt(" CLOSE DC%i (Y-X:Y-X) %i-%i:%i-%i  (Xoffset:%i)", dc, y0, X, y1, X, off + X);
    const std::string openText = relay_fmt(" OPEN DC%i  %i-%i:%i-%i", dc, y0, X, y1, X);
    int result = RES_PASS;

    // Route rows Y0 and Y1 from the DC1 DMM connection to this card.
    if (isDUAL) {
        ReturnMessage(relay_fmt("connect Y%iA and Y%iA on DC1 and DC%i", y0, y0 + 1, dc).c_str());
        for (int ch : {y0, y0 + 1, y0 + 8 * (dc - 1), y0 + 1 + 8 * (dc - 1)})
            qvsw_status = sw_setChannelState(qvsw_handle, 2, ch, 1);
    } else {
        for (int y : {y0, y1}) {
            int s = 0;
            qvsw_status = sw_operateSwitch(qvsw_handle, 1, 2, dc, y, 1, 2, &s);
        }
    }
    first.set(1);
    second.set(1);

    int v = relay_closed_step(RCONTACT8[AorB], closeText, "#21\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    relay_flag(dc, y0, X, v ? PASSCLOSED : FAILCLOSED);
    relay_flag(dc, y1, X, v ? PASSCLOSED : FAILCLOSED);
    if (!v) {
        result = RES_FAIL;
        if (relay_stop_on_fail()) return RES_FAIL;
    }

    // Each contact opened alone must break the path; closed again before the other one opens.
    const struct {
        const Crosspoint& xp;
        const char* format;
        const char* label;
        int flagRow;
    } singles[] = {
        {first, "OPEN 1st contact DC%i  %i-(%i):%i-%i  (Xoffset:%i)", "#22\n", y0},
        {second, "OPEN 2nd contact DC%i  %i-%i:%i-(%i)  (Xoffset:%i)", "#23\n", y1},
    };
    for (const auto& s : singles) {
        s.xp.set(0);
        const std::string text = relay_fmt(s.format, dc, y0, X, y1, X, off + X);
        qvclock::Delay(0.05);
        v = relay_open_step(openLimit, text, s.label);
        if (v == RES_CANCEL) return RES_CANCEL;
        if (!v) {
            result = RES_FAIL;
            relay_flag(dc, s.flagRow, X, WELDED);
            if (relay_stop_on_fail()) return RES_FAIL;
        }
        s.xp.set(1);
        if (relay_unjudged_reading(3, RCONTACT8[AorB]) == RES_CANCEL) return RES_CANCEL;
    }

    first.set(0);
    second.set(0);
    v = relay_open_step(openLimit, openText, "#24\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    relay_flag(dc, y0, X, v ? PASSOPEN : FAILOPEN);
    relay_flag(dc, y1, X, v ? PASSOPEN : FAILOPEN);
    if (!v) result = RES_FAIL;
    return result;
}
