#include "relay/contact_test.h"

#include <array>

#include "qvclock/clock.h"
#include "relay/relay_common.h"
#include "ui/ui.h"

namespace {

// The row pair and the crosspoints of the card under test, in the card's own numbering; the
// driver sees the column with the card offset added.
struct Pair {
    int card, y0, y1, slot, off;
    bool bank; // plain matrix: texts say BANK, without offset
    int dc() const { return bank ? defaultSUB : card; }
};

void crosspoint(int row, int column, int state) {
    qvsw_status = sw_setCrosspointState(qvsw_handle, defaultSUB, row, column, state);
}

// "DC%i ..." texts carry the offset column at the end; the BANK form leaves it out.
std::string pair_text(const Pair& p, const char* dcFormat, const char* bankFormat, int a, int b, int c, int d,
                      int x) {
    return p.bank ? relay_fmt(bankFormat, p.dc(), a, b, c, d)
                  : relay_fmt(dcFormat, p.dc(), a, b, c, d, p.off + x);
}

// Limit for the open steps #10 to #12: on a 1-pole module card 1 sees twice the isolation
// path between two rows, except on the last two rows.
double open_limit(const Pair& p) {
    if (p.card != 1) return R_OPEN_LIMIT;
    if (AorB == 0 && p.y0 < MAX_Y - 1) return 2.0 * MIN_RISOL[0];
    return MIN_RISOL[AorB];
}

struct Single {
    int row, column;
    const char* dcFormat;
    const char* bankFormat;
    int textRow, welded;
    bool weldOnX; // flag 16 goes to column X (else X+1)
};

// First-column part: prove columns 1 and 2 on the rows from Y0 on, check that no crosspoint of
// the two DMM columns is welded, then route the DMM onto rows Y0 and Y1.
int first_column(const Pair& p) {
    const int X = 1;
    int result = RES_PASS;
    for (int s = 1; s <= MAX_SUB; ++s)
        qvsw_status = sw_clearSub(qvsw_handle, s);
    if (is992 && p.card == 1)
        for (int ch = 4 * p.card - 3; ch <= 4 * p.card; ++ch)
            qvsw_status = sw_setChannelState(qvsw_handle, 3, ch, 1);

    std::array<int, 18> rowMark{};
    rowMark.fill(-1); // untested: the partner of the last row in single-column mode is row 1
    for (int Y = p.y0; Y <= MAX_Y && Y <= 16; ++Y) {
        if (Y == p.y0) ReturnMessage("check crosspoints for DMM connections (tests #1..#4)\n");
        crosspoint(Y, X + p.off, 1);
        crosspoint(Y, X + 1 + p.off, 1);
        std::string text = pair_text(p, "CLOSE DC%i  %i-%i:%i-%i  (Xoffset:%i)", "CLOSE BANK%i  %i-%i:%i-%i",
                                     Y, X, Y, X + 1, X);
        relay_set_switchstr2(text);
        int v = relay_closed_step(RCONTACT2[AorB], text, "#1, #2\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        rowMark[Y] = v;
        relay_flag(p.slot, Y, X, v ? PASSCLOSED : FAILCLOSED);
        relay_flag(p.slot, Y, X + 1, v ? PASSCLOSED : FAILCLOSED);
        if (!v) {
            result = RES_FAIL;
            if (relay_stop_on_fail()) return RES_FAIL;
        }

        crosspoint(Y, X + p.off, 0);
        crosspoint(Y, X + 1 + p.off, 0);
        text = pair_text(p, "OPEN DC%i  %i-%i:%i-%i  (Xoffset:%i)", "OPEN BANK%i  %i-%i:%i-%i", Y, X, Y,
                         X + 1, X);
        relay_set_switchstr2(text);
        v = relay_open_step(R_OPEN_LIMIT, text, "#3, #4\n");
        if (v == RES_CANCEL) return RES_CANCEL;
        relay_flag(p.slot, Y, X, v ? PASSOPEN : FAILOPEN);
        relay_flag(p.slot, Y, X + 1, v ? PASSOPEN : FAILOPEN);
        if (!v) {
            result = RES_FAIL;
            if (relay_stop_on_fail()) return RES_FAIL;
        }
        if (relay_stop_requested()) return result;
    }

    // #5..#8: one crosspoint of the DMM columns closed alone must leave the DMM open; a reading
    // means its neighbour on the same row is welded.
    const std::array<Single, 4> singles{{
        {p.y0, X, "connect DMM DC%i  (%i-%i):%i-%i  (Xoffset:%i)", "connect DMM BANK%i  (%i-%i):%i-%i", p.y0,
         p.y0, false},
        {p.y1, X + 1, "connect DMM DC%i  %i-%i:(%i-%i)  (Xoffset:%i)", "connect DMM BANK%i  %i-%i:(%i-%i)",
         p.y1, p.y1, true},
        {p.y1, X, "connect DMM DC%i  (%i-%i):%i-%i  (Xoffset:%i)", "connect DMM BANK%i  (%i-%i):%i-%i", p.y1,
         p.y1, false},
        {p.y0, X + 1, "connect DMM DC%i  %i-%i:(%i-%i)  (Xoffset:%i)", "connect DMM BANK%i  %i-%i:(%i-%i)",
         p.y0, p.y0, true},
    }};
    static constexpr std::array<const char*, 4> labels{"#5\n", "#6\n", "#7\n", "#8\n"};
    std::array<int, 4> ok{};
    for (std::size_t i = 0; i < singles.size(); ++i) {
        const Single& s = singles[i];
        crosspoint(s.row, s.column + p.off, 1);
        const std::string text = pair_text(p, s.dcFormat, s.bankFormat, s.textRow, X, s.textRow, X + 1, X);
        relay_set_switchstr2(text);
        const int v = relay_open_step(R_OPEN_LIMIT, text, labels[i]);
        if (v == RES_CANCEL) return RES_CANCEL;
        ok[i] = v;
        if (!v) {
            result = RES_FAIL;
            relay_flag(p.slot, s.welded, s.weldOnX ? X : X + 1, WELDED);
        }
        crosspoint(s.row, s.column + p.off, 0);
    }

    bool connected = false;
    auto connect = [&](int ya, int yb) {
        ReturnMessage(pair_text(p, "connect DMM DC%i  %i-%i:%i-%i  (Xoffset:%i)",
                                "connect DMM BANK%i  %i-%i:%i-%i", ya, X, yb, X + 1, X)
                          .c_str());
        crosspoint(ya, X + p.off, 1);
        crosspoint(yb, X + 1 + p.off, 1);
        connected = true;
    };
    if (ok[0] && ok[1])
        connect(p.y0, p.y1);
    else if (ok[2] && ok[3])
        connect(p.y1, p.y0);

    // Either route runs through a DMM-column contact of each row: a bad one on the partner row
    // would fail every relay of the pair, so it ends the test as a bad one on Y0 does.
    const bool badRow = rowMark[p.y0] != RES_PASS || rowMark[p.y1] == RES_FAIL;
    if ((badRow || !connected) && !relay_simulated_dmm()) {
        const std::string text =
            p.bank
                ? relay_fmt(
                      "\nno connection to DMM possible\n    BANK%i at Y%i,Y%i + X%i,X%i\n\n        TEST "
                      "WILL ABORT",
                      p.dc(), p.y0, p.y1, X, X + 1)
                : relay_fmt(
                      "\nno connection to DMM possible\n    on DC%i at Y%i,Y%i + X%i,X%i  (Xoffset:%i)\n\n "
                      "       TEST WILL ABORT",
                      p.dc(), p.y0, p.y1, X, X + 1, p.off + X);
        ReturnMessage(text.c_str());
        relay_popup("FAIL detected", text);
        return RES_ABORT;
    }
    ReturnMessage("\n");
    return result;
}

// Column part: the DMM sits on rows Y0 and Y1; column X is closed on both rows (four contacts),
// then each contact is opened alone, then both.
int column_part(const Pair& p, int X) {
    int result = RES_PASS;
    const double openLimit = open_limit(p);
    const int col = X + p.off;
    auto record = [&](int v, int failFlag, int passFlag, bool y0, bool y1) {
        if (y0) relay_flag(p.slot, p.y0, X, v ? passFlag : failFlag);
        if (y1) relay_flag(p.slot, p.y1, X, v ? passFlag : failFlag);
        if (!v) result = RES_FAIL;
    };

    crosspoint(p.y0, col, 1);
    crosspoint(p.y1, col, 1);
    const std::string closeText = pair_text(p, " CLOSE DC%i (Y-X:Y-X) %i-%i:%i-%i  (Xoffset:%i)",
                                            " CLOSE BANK%i (Y-X:Y-X) %i-%i:%i-%i", p.y0, X, p.y1, X, X);
    relay_set_switchstr2(closeText);
    int v = relay_closed_step(RCONTACT4[AorB], closeText, "#9\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    record(v, FAILCLOSED, PASSCLOSED, true, true);
    if (!v && relay_stop_on_fail()) return RES_FAIL;

    crosspoint(p.y0, col, 0);
    qvclock::Delay(0.05);
    std::string text = pair_text(p, "OPEN 1st contact DC%i  %i-(%i):%i-%i  (Xoffset:%i)",
                                 "OPEN 1st contact BANK%i  %i-(%i):%i-%i", p.y0, X, p.y1, X, X);
    relay_set_switchstr2(text);
    v = relay_open_step(openLimit, text, "#10\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    record(v, WELDED, 0, true, false);
    if (!v && relay_stop_on_fail()) return RES_FAIL;

    crosspoint(p.y0, col, 1);
    crosspoint(p.y1, col, 0);
    qvclock::Delay(0.05);
    text = pair_text(p, "OPEN 2nd contact DC%i  %i-%i:%i-(%i)  (Xoffset:%i)",
                     "OPEN 2nd contact BANK%i  %i-%i:%i-(%i)", p.y0, X, p.y1, X, X);
    relay_set_switchstr2(text);
    v = relay_open_step(openLimit, text, "#11\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    record(v, WELDED, 0, false, true);
    if (!v && relay_stop_on_fail()) return RES_FAIL;

    crosspoint(p.y1, col, 1);
    crosspoint(p.y0, col, 0);
    crosspoint(p.y1, col, 0);
    const std::string openText =
        pair_text(p, " OPEN DC%i  %i-%i:%i-%i", " OPEN BANK%i  %i-%i:%i-%i", p.y0, X, p.y1, X, X);
    relay_set_switchstr2(openText);
    v = relay_open_step(openLimit, openText, "#12\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    record(v, FAILOPEN, PASSOPEN, true, true);
    if (!v && relay_stop_on_fail()) return RES_FAIL;
    return result;
}

} // namespace

int contact_test(int card, int row, int column, int mode) {
    ReturnMessage("------------------------\n");
    if (row < 1 || row > MAX_Y || row > 16 || card < 1 || card > 20) return RES_ABORT;
    Pair p{card, row, row + 1, card + defaultSUB - 1, (card - 1) * MAX_X, isMATRIX != 0};
    if (p.bank) p.off = 0;
    // The partner of the last row is row 1: in single-column mode by choice, and on a module with
    // an odd number of rows because row MAX_Y + 1 does not exist.
    if (p.y1 > MAX_Y) p.y1 = 1;
    const bool singleColumn = (mode & 8) != 0;
    const int requested = singleColumn ? column : 0;
    int X = singleColumn ? 1 : column;

    int result = RES_PASS;
    if (X == 1 || singleColumn) {
        result = first_column(p);
        if (result == RES_CANCEL || result == RES_ABORT) return result;
        X = requested;
    }
    if (X >= 3) {
        const int v = column_part(p, X);
        if (v == RES_CANCEL) return RES_CANCEL;
        if (v == RES_FAIL) result = RES_FAIL;
    }
    return result;
}
