/*
 * Builds the connectivity model of a switch module and its self-test adapter. build_network looks
 * the family up in kFamilies and lets that family's wiring function add nodes, relays, and adapter
 * or bus edges through a Builder that writes straight into the Network. It then records which
 * relays touch each node. Node numbers are handed out in the order the wiring functions ask for
 * them, after the two DMM terminal nodes. network_under_test picks the family from the
 * configuration globals and sizes it from the grid constants, with grid_k giving each place's K
 * number.
 */
#include "diag/wiring.h"

#include <cstring>

#include "switch/init_matrix.h"
#include "switch/module_list.h"

namespace {

// Shared state of every wiring function: the network being filled, the sizes passed to
// build_network and the K-number lookup; with no lookup every relay gets K 0.
struct Builder {
    Network& net;
    int rows, columns, banks;
    KNumberOf k_of;

    int node(int count = 1) {
        // Ids are handed out consecutively: with nodes at 2, node(4) returns 2 and leaves nodes at
        // 6, so the caller owns nodes 2 to 5.
        const int first = net.nodes;
        net.nodes += count;
        return first;
    }
    void relay(RelayRole role, int bank, int row, int column, int a, int b, int nc = -1) {
        RelayId id;
        id.role = role;
        // Crosspoints of card-based families get sub-unit 1, because wire_kora_lines sets cards
        // before adding them; every other relay takes its bank as sub-unit.
        id.sub = static_cast<std::int16_t>(role == RelayRole::Crosspoint && net.cards > 0 ? 1 : bank);
        id.bank = static_cast<std::int16_t>(bank);
        id.row = static_cast<std::int16_t>(row);
        id.column = static_cast<std::int16_t>(column);
        id.k = k_of ? k_of(bank, row, column) : 0;
        // The index entry is the position the relay is about to take in relays; a later relay with
        // the same key replaces the entry.
        net.index[relay_key(id)] = static_cast<int>(net.relays.size());
        net.relays.push_back({id, a, b, nc, {}});
    }
    // The bus lines of a KORA card set: each line joined to the last one through a resistor
    // (the adapter's isolation path).
    int star(std::vector<NetEdge>& edges) {
        const int bus = node(rows);
        // With rows = 4 the lines are bus to bus+3, and resistors run from bus, bus+1 and bus+2 to
        // bus+3; a single row gives no resistor.
        for (int y = 1; y < rows; ++y)
            edges.push_back({bus + y - 1, bus + rows - 1, false});
        return bus;
    }
};

// Plain matrices: rows and columns per bank; columns 1 and 2 of every bank carry the DMM.
void wire_matrix(Builder& w) {
    for (int s = 1; s <= w.banks; ++s) {
        const int row = w.node(w.rows), col = w.node(w.columns);
        // Columns 1 and 2 map onto the DMM nodes: with col = 10, x = 1 gives 0, x = 2 gives 1, x =
        // 3 gives 12 and x = 4 gives 13.
        auto column_node = [&](int x) { return x == 1 ? 0 : x == 2 && w.columns >= 2 ? 1 : col + x - 1; };
        for (int y = 1; y <= w.rows; ++y)
            for (int x = 1; x <= w.columns; ++x)
                w.relay(RelayRole::Crosspoint, s, y, x, row + y - 1, column_node(x));
    }
}

// Multiplexers: each channel joins its bank's common to an adapter resistor to LO.
void wire_multiplexer(Builder& w) {
    for (int s = 1; s <= w.banks; ++s) {
        const int common = w.node();
        // Pushed in bank order, which is what makes commons[b - 1] the common of bank b.
        w.net.commons.push_back(common);
        for (int ch = 1; ch <= w.columns; ++ch) {
            const int far = w.node();
            w.relay(RelayRole::Channel, s, 1, ch, common, far);
            w.net.adapter.push_back({far, 1, false});
        }
    }
}

// KORA cards on common Y lines: rows per card, columns over all cards.
void wire_kora_lines(Builder& w, int& rowBase) {
    // Set before any relay is added, so relay() gives these crosspoints sub-unit 1.
    w.net.cards = w.banks;
    w.net.card_columns = w.columns;
    // All cards' row lines come first, then all column lines. With nodes at 2, 2 cards, 8 rows and
    // 4 columns, rows are nodes 2..17 and columns 18..25, so card 2 row 3 column 1 joins nodes 12
    // and 22.
    rowBase = w.node(w.banks * w.rows);
    w.net.column_base = w.node(w.banks * w.columns);
    for (int d = 1; d <= w.banks; ++d)
        for (int y = 1; y <= w.rows; ++y)
            for (int x = 1; x <= w.columns; ++x)
                w.relay(RelayRole::Crosspoint, d, y, x, rowBase + (d - 1) * w.rows + y - 1,
                        w.net.column_base + (d - 1) * w.columns + x - 1);
}

void wire_kora(Builder& w) {
    int rowBase = 0;
    wire_kora_lines(w, rowBase);
    // One bus serves all cards: row y of every card is joined to bus line bus + y - 1.
    const int bus = w.star(w.net.bus);
    for (int d = 1; d <= w.banks; ++d)
        for (int y = 1; y <= w.rows; ++y) {
            const int row = rowBase + (d - 1) * w.rows + y - 1;
            // A K number of 0 at (card, 0, row) means no isolation relay is fitted, so the row is
            // a permanent wire among the adapter edges instead.
            if (w.k_of && w.k_of(d, 0, y) == 0)
                w.net.adapter.push_back({row, bus + y - 1, true}); // wired to the bus, no relay
            else
                w.relay(RelayRole::Isolation, d, 0, y, row, bus + y - 1);
        }
}

// Dual bus and KM-992: each bus reached through a channel per row of each card (sub-units 2 and
// 3); the second bus's relays are isolation entries MAX_Y + row.
void wire_kora_buses(Builder& w, bool dual) {
    int rowBase = 0;
    wire_kora_lines(w, rowBase);
    for (int second = 0; second <= 1; ++second) {
        // One star per bus; the dual family keeps both in bus, the other family in adapter, whose
        // edges are always wired.
        const int bus = w.star(dual ? w.net.bus : w.net.adapter);
        for (int d = 1; d <= w.banks; ++d)
            for (int y = 1; y <= w.rows; ++y) {
                // Second-bus entries are numbered past the rows: with 8 rows, row 3 of the second
                // bus is entry 11.
                const int entry = second ? w.rows + y : y;
                w.relay(RelayRole::Isolation, d, 0, entry, rowBase + (d - 1) * w.rows + y - 1, bus + y - 1);
                w.net.relays.back().id.sub = static_cast<std::int16_t>(2 + second);
            }
    }
}

// Uncommitted relays: each contact in series with its own adapter resistor across the DMM.
void wire_uncommitted(Builder& w) {
    for (int ch = 1; ch <= w.columns; ++ch) {
        const int far = w.node();
        w.relay(RelayRole::Channel, 1, 1, ch, 0, far);
        w.net.adapter.push_back({far, 1, false});
    }
}

// Form C: the make contacts join HI and LO directly; each resting contact reaches LO through
// its own adapter resistor.
void wire_formc(Builder& w) {
    for (int ch = 1; ch <= w.columns; ++ch) {
        const int rest = w.node();
        // At rest HI reaches LO only through the rest node's resistor; energised, the make contact
        // joins HI and LO directly.
        w.relay(RelayRole::Channel, 1, 1, ch, 0, 1, rest);
        w.net.adapter.push_back({rest, 1, false});
    }
}

struct FamilyWiring {
    ModuleFamily family;
    const char* name;
    TerminalRule terminals;
    void (*wire)(Builder&);
};

// One row per family; a family with no row, such as None, makes wiring_of return nullptr and
// build_network return an empty network.
const FamilyWiring kFamilies[] = {
    {ModuleFamily::Matrix, "matrix", TerminalRule::Fixed, wire_matrix},
    {ModuleFamily::Multiplexer, "multiplexer", TerminalRule::AddressedBank, wire_multiplexer},
    {ModuleFamily::Kora, "KORA single bus", TerminalRule::KoraAdapter, wire_kora},
    {ModuleFamily::KoraDual, "KORA dual bus", TerminalRule::KoraAdapter,
     [](Builder& w) { wire_kora_buses(w, true); }},
    {ModuleFamily::Kora992, "KM-992", TerminalRule::KoraAdapter,
     [](Builder& w) { wire_kora_buses(w, false); }},
    {ModuleFamily::Uncommitted, "uncommitted", TerminalRule::Fixed, wire_uncommitted},
    {ModuleFamily::FormC, "Form C", TerminalRule::Fixed, wire_formc},
    {ModuleFamily::Tributary, "Tributary", TerminalRule::Fixed,
     [](Builder& w) { wire_tributary(w.net, w.columns); }},
};

const FamilyWiring* wiring_of(ModuleFamily f) {
    for (const auto& w : kFamilies)
        if (w.family == f) return &w;
    return nullptr;
}

// Any place outside the grid gives 0, the same as a place with no relay fitted.
int grid_k(int bank, int row, int column) {
    if (bank < 0 || bank >= MATRIX_PLANES || row < 0 || row >= MATRIX_ROWS || column < 0 ||
        column >= MATRIX_COLUMNS)
        return 0;
    // The KM-992's second isolation relay of a line is the line's relay2.
    if (row == 0 && is992 && column > MAX_Y && column - MAX_Y < MATRIX_COLUMNS)
        return MATRIX[bank][0][column - MAX_Y].relay2;
    return MATRIX[bank][row][column].relay;
}

} // namespace

const char* module_family_name(ModuleFamily f) {
    const FamilyWiring* w = wiring_of(f);
    // "none" for a family that has no row in kFamilies.
    return w ? w->name : "none";
}

int Network::find(const RelayId& r) const {
    const auto it = index.find(relay_key(r));
    return it == index.end() ? -1 : it->second;
}

Network build_network(ModuleFamily family, int rows, int columns, int banks, KNumberOf k_of) {
    Network net;
    const FamilyWiring* wiring = wiring_of(family);
    // An unknown family or any size below 1 yields the default network: family None, only the two
    // DMM nodes and no relays.
    if (!wiring || rows < 1 || columns < 1 || banks < 1) return net;
    net.family = family;
    net.terminals = wiring->terminals;
    Builder w{net, rows, columns, banks, k_of};
    wiring->wire(w);
    // Sized only after wiring, because the wiring functions decide the node count.
    net.incident.assign(net.nodes, {});
    for (int i = 0; i < static_cast<int>(net.relays.size()); ++i) {
        const NetRelay& r = net.relays[i];
        // A relay whose make contact joins a node to itself is left out of incident entirely,
        // including its break contact and further contact sets.
        if (r.a == r.b) continue;
        net.incident[r.a].push_back(i);
        net.incident[r.b].push_back(i);
        if (r.nc >= 0) net.incident[r.nc].push_back(i);
        for (const NetContact& c : r.more)
            for (int n : {c.a, c.b, c.nc})
                if (n >= 0 && (net.incident[n].empty() || net.incident[n].back() != i))
                    net.incident[n].push_back(i);
    }
    return net;
}

ModuleFamily module_family_under_test() {
    // Checked in priority order: an uninitialised switch or an R card gives None before any family
    // flag is read, Tributary comes before the KORA flags, and isDUAL wins over is992.
    if (!qvsw_initialized || isRcard) return ModuleFamily::None;
    if (isTRIBUTARY) return ModuleFamily::Tributary;
    if (isKORA) return isDUAL ? ModuleFamily::KoraDual : is992 ? ModuleFamily::Kora992 : ModuleFamily::Kora;
    if (isMUX) return ModuleFamily::Multiplexer;
    if (isMATRIX) return ModuleFamily::Matrix;
    // Only module numbers 1 to RLX_LAST_MODULE are looked up; kind "FormC" gives FormC, "FormA"
    // gives Uncommitted, and any other kind gives None.
    if (usedRLXmodule < 1 || usedRLXmodule > RLX_LAST_MODULE) return ModuleFamily::None;
    const char* kind = RLXmodules[usedRLXmodule].kind;
    if (std::strcmp(kind, "FormC") == 0) return ModuleFamily::FormC;
    if (std::strcmp(kind, "FormA") == 0) return ModuleFamily::Uncommitted;
    return ModuleFamily::None;
}

Network network_under_test() {
    const ModuleFamily f = module_family_under_test();
    // Banks are MAX_SUB for Matrix and Multiplexer, TRIB_SUBS for Tributary, MAX_DC for the KORA
    // families and 1 otherwise; rows are MAX_Y for Matrix and the KORA families and 1 otherwise.
    const int banks = f == ModuleFamily::Matrix || f == ModuleFamily::Multiplexer ? MAX_SUB
                      : f == ModuleFamily::Tributary                              ? TRIB_SUBS
                      : isKORA                                                    ? MAX_DC
                                                                                  : 1;
    return build_network(f,
                         f == ModuleFamily::Kora || f == ModuleFamily::KoraDual ||
                                 f == ModuleFamily::Kora992 || f == ModuleFamily::Matrix
                             ? MAX_Y
                             : 1,
                         MAX_X, banks, grid_k);
}
