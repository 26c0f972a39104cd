/*
 * The tests' relay operations pass through these wrappers, which call the switch driver and, only
 * when it returns status 0, note the result in one shared record: the crosspoints, the channels,
 * the isolation relays operated by hand and the sub-unit addressed last. relay_commands_closed
 * turns that record into RelayId entries placed on the MATRIX grid with their K numbers. On KORA
 * it splits card-spanning columns into daughter cards, on DUAL and 992 modules it maps bus
 * channels onto isolation entries, and on a single-bus KORA it adds the isolation relays that
 * closed crosspoints imply. Clearing the card or resetting empties the record but keeps the
 * addressed sub-unit; relay_commands_forget empties all of it.
 */
#include "switch/relay_commands.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "qvsw/qvsw.h"
#include "switch/init_matrix.h"

namespace {

// Driver addresses: crosspoints by (sub-unit, row, column), channels by (sub-unit, channel).
using Crosspoint = std::tuple<int, int, int>;
using Channel = std::pair<int, int>;

struct Commanded {
    std::set<Crosspoint> crosspoints;
    std::set<Channel> channels;
    std::map<std::pair<int, int>, bool> isolation; // (card, row) operated by hand: closed or open
    int addressed = 0;                             // sub-unit addressed last
};

// A function-local static, built on first use, so every wrapper and relay_commands_closed share
// one record.
Commanded& commanded() {
    static Commanded c;
    return c;
}

// Only on this configuration does relay_commands_closed derive isolation relays from the
// crosspoints.
bool kora_single_bus() {
    return isKORA && !isDUAL && !is992;
}

// Isolation entries are keyed by card and row of sub-unit 1's cards, so they are dropped only when
// sub-unit 1 is cleared.
void forget_sub(int sub) {
    Commanded& c = commanded();
    std::erase_if(c.crosspoints, [sub](const Crosspoint& x) { return std::get<0>(x) == sub; });
    std::erase_if(c.channels, [sub](const Channel& x) { return x.first == sub; });
    if (sub == 1) c.isolation.clear();
}

// Out-of-grid positions give K 0, meaning no relay; `second` reads the cell's relay2 instead of
// relay.
int k_of(int bank, int row, int column, bool second = false) {
    if (bank < 0 || bank >= MATRIX_PLANES || row < 0 || row >= MATRIX_ROWS || column < 0 ||
        column >= MATRIX_COLUMNS)
        return 0;
    const MatrixCell& c = MATRIX[bank][row][column];
    return second ? c.relay2 : c.relay;
}

RelayId place(RelayRole role, int sub, int bank, int row, int column, int k) {
    RelayId r;
    r.role = role;
    r.sub = static_cast<std::int16_t>(sub);
    r.bank = static_cast<std::int16_t>(bank);
    r.row = static_cast<std::int16_t>(row);
    r.column = static_cast<std::int16_t>(column);
    r.k = k;
    return r;
}

void add_crosspoint(std::vector<RelayId>* out, int sub, int row, int column) {
    // Sub-unit 1 of a KORA counts columns across all cards; with MAX_X 46, column 50 gives (50 -
    // 1) / 46 + 1 = card 2 and (50 - 1) % 46 + 1 = column 4. MAX_X > 0 guards the division.
    if (isKORA && sub == 1 && MAX_X > 0) {
        const int dc = (column - 1) / MAX_X + 1, x = (column - 1) % MAX_X + 1;
        out->push_back(place(RelayRole::Crosspoint, sub, dc, row, x, k_of(dc, row, x)));
    } else {
        out->push_back(place(RelayRole::Crosspoint, sub, sub, row, column, k_of(sub, row, column)));
    }
}

void add_channel(std::vector<RelayId>* out, int sub, int channel) {
    // Tributary channels are placed as chain links with K 0 on row 1, without a grid lookup.
    if (isTRIBUTARY) {
        out->push_back(place(RelayRole::Chain, sub, sub, 1, channel, 0));
        return;
    }
    // With MAX_Y 8, channel 11 gives card 2 and y 3; on DUAL sub-unit 3 the grid column and entry
    // are 11, on 992 sub-unit 3 the entry is 11 but the K number is relay2 of column 3, and
    // sub-unit 2 uses column 3.
    if ((isDUAL || is992) && (sub == 2 || sub == 3) && MAX_Y > 0) {
        // One bus channel per row of each card: (card - 1) * rows + row.
        const int dc = (channel - 1) / MAX_Y + 1, y = (channel - 1) % MAX_Y + 1;
        const bool second = sub == 3;
        const int column = second && isDUAL ? MAX_Y + y : y;
        const int entry = second && is992 ? MAX_Y + y : column;
        out->push_back(place(RelayRole::Isolation, sub, dc, 0, entry, k_of(dc, 0, column, second && is992)));
        return;
    }
    out->push_back(place(RelayRole::Channel, sub, sub, 1, channel, k_of(sub, 1, channel)));
}

// The isolation relays of a single-bus KORA card: by hand, or closed by the driver with any
// crosspoint of their row on their card.
void add_isolation(std::vector<RelayId>* out) {
    const Commanded& c = commanded();
    std::set<std::pair<int, int>> closed;
    if (MAX_X > 0)
        for (const auto& [sub, row, column] : c.crosspoints)
            if (sub == 1) closed.insert({(column - 1) / MAX_X + 1, row});
    // A hand operation overrides the derived state: closing adds the relay even with no crosspoint
    // in its row, opening removes it despite closed crosspoints.
    for (const auto& [place, on] : c.isolation) {
        if (on)
            closed.insert(place);
        else
            closed.erase(place);
    }
    // Cards wired to the bus without isolation relays number none.
    for (const auto& [dc, row] : closed)
        if (const int k = k_of(dc, 0, row); k != 0)
            out->push_back(::place(RelayRole::Isolation, 1, dc, 0, row, k));
}

} // namespace

// The record is emptied before the driver call, whatever status it returns.
int sw_clearCard(int handle) {
    const int addressed = commanded().addressed;
    commanded() = {};
    commanded().addressed = addressed;
    return qvsw_clearCard(handle);
}

int sw_reset(int handle) {
    const int addressed = commanded().addressed;
    commanded() = {};
    commanded().addressed = addressed;
    return qvsw_reset(handle);
}

// Unlike the other wrappers, this forgets the sub-unit and marks it addressed before calling the
// driver, whatever its status.
int sw_clearSub(int handle, int subUnit) {
    forget_sub(subUnit);
    commanded().addressed = subUnit;
    return qvsw_clearSub(handle, subUnit);
}

// Crosspoint changes leave the addressed sub-unit as it was; only channel operations and sub-unit
// clears set it.
int sw_setCrosspointState(int handle, int subUnit, int row, int column, int state) {
    const int status = qvsw_setCrosspointState(handle, subUnit, row, column, state);
    if (status == 0) {
        if (state)
            commanded().crosspoints.insert({subUnit, row, column});
        else
            commanded().crosspoints.erase({subUnit, row, column});
    }
    return status;
}

int sw_setChannelState(int handle, int subUnit, int channel, int state) {
    const int status = qvsw_setChannelState(handle, subUnit, channel, state);
    if (status == 0) {
        commanded().addressed = subUnit;
        if (state)
            commanded().channels.insert({subUnit, channel});
        else
            commanded().channels.erase({subUnit, channel});
    }
    return status;
}

int sw_operateSwitch(int handle, int subUnit, int switchFunction, int segment, int switchNumber,
                     int subSwitch, int action, int* state) {
    const int status =
        qvsw_operateSwitch(handle, subUnit, switchFunction, segment, switchNumber, subSwitch, action, state);
    // Failed calls and actions other than open or close leave the record as it was.
    if (status != 0 || (action != QVSW_ACTION_OPEN && action != QVSW_ACTION_CLOSE)) return status;
    const bool close = action == QVSW_ACTION_CLOSE;
    if (switchFunction == QVSW_SWITCH_SEGMENT_XPOINT && MAX_X > 0) {
        // Number (row - 1) * columns + column within the card; the grid counts columns over all cards.
        const int row = (switchNumber - 1) / MAX_X + 1;
        const int column = (segment - 1) * MAX_X + (switchNumber - 1) % MAX_X + 1;
        if (close)
            commanded().crosspoints.insert({subUnit, row, column});
        else
            commanded().crosspoints.erase({subUnit, row, column});
    } else if (switchFunction == QVSW_SWITCH_ISOLATION) {
        // Keyed by (segment, switch number), the (card, row) pair that add_isolation uses.
        commanded().isolation[{segment, switchNumber}] = close;
    }
    return status;
}

void relay_commands_forget() {
    commanded() = {};
}

// Appends to `closed` without clearing it: crosspoints first, then derived isolation relays, then
// channels, each in the sets' sorted order.
void relay_commands_closed(std::vector<RelayId>* closed, int* addressed_sub) {
    const Commanded& c = commanded();
    *addressed_sub = c.addressed;
    for (const auto& [sub, row, column] : c.crosspoints)
        add_crosspoint(closed, sub, row, column);
    if (kora_single_bus()) add_isolation(closed);
    for (const auto& [sub, channel] : c.channels)
        add_channel(closed, sub, channel);
}

// Installs this function at start-up as the run record's source of commanded relays.
static const CommandedRelaysRegistration commanded_relays{relay_commands_closed};
