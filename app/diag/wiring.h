// The wiring of a module and its self-test adapter as the diagnosis sees it: the lines of the
// module as nodes, every relay as a make contact (and the break contact of a changeover relay)
// between two nodes, and the adapter's resistors and the DMM terminals. One description per
// model family (the table in wiring.cpp); only whether paths conduct matters, not their ohms.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "exec/run_record.h"

enum class ModuleFamily : std::uint8_t {
    None,
    Matrix,
    Multiplexer,
    Kora,     // single bus, isolation relays closed by the driver with their rows
    KoraDual, // two buses reached through bus channels
    Kora992,
    Uncommitted,
    FormC,
    Tributary, // daisy chains: channel groups and relay trees (tributary_wiring.cpp)
};
const char* module_family_name(ModuleFamily f);

// How the DMM terminals reach the module.
enum class TerminalRule : std::uint8_t {
    Fixed,        // wired to nodes 0 (HI) and 1 (LO)
    KoraAdapter,  // columns 1 and 2 of the lowest card whose columns 1 and 2 both have a closed
                  // crosspoint; stays where it was otherwise
    AddressedBank // HI on the common of the bank addressed last, LO fixed
};

struct NetContact {
    int a = 0, b = 0, nc = -1;
};
struct NetRelay {
    RelayId id;
    int a = 0, b = 0;             // make contact
    int nc = -1;                  // break contact a-nc at rest (changeover), -1 none
    std::vector<NetContact> more; // further contact sets, switched with the first
};
struct NetEdge {
    int a = 0, b = 0;
    bool wire = false; // a contact-like link (hard-wired row); else a resistor
};

struct Network {
    ModuleFamily family = ModuleFamily::None;
    TerminalRule terminals = TerminalRule::Fixed;
    int nodes = 2; // 0 = DMM HI, 1 = DMM LO
    std::vector<NetRelay> relays;
    std::unordered_map<std::uint64_t, int> index; // relay_key -> relays
    std::vector<NetEdge> adapter;                 // always wired
    std::vector<NetEdge> bus;                     // wired while the adapter sits on the first card
    // KORA: column x of card d is node column_base + (d - 1) * card_columns + x - 1.
    int column_base = 0, card_columns = 0, cards = 0;
    std::vector<int> commons;               // multiplexer: common of bank b at [b - 1]
    std::vector<std::vector<int>> incident; // relays touching each node (make and break contacts)
    // A commanded place that energises other relays than the one at that place (a channel of a
    // relay tree: the tree relays its path needs, none for the tree at rest).
    std::unordered_map<std::uint64_t, std::vector<int>> drives;

    int find(const RelayId& r) const; // index in relays, -1 when the network has no such relay
};

// The network of a family of the given sizes (rows and columns per bank or card, banks or cards).
// `k_of` gives the K number of a place (bank, row, column), 0 = no relay fitted.
using KNumberOf = int (*)(int bank, int row, int column);
Network build_network(ModuleFamily family, int rows, int columns, int banks, KNumberOf k_of);

// The Tributary modules' network over `channels` channels, from the module's relay-name table.
void wire_tributary(Network& net, int channels);

// The family and network of the module under test (configuration globals and relay grid).
ModuleFamily module_family_under_test();
Network network_under_test();
