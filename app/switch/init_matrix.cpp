/*
 * Builds the relay map of the switch module under test. For each plane, Y row and X column of the
 * global MATRIX it stores the relay number that closes that crosspoint, and row 0 holds the
 * isolation relays of each Y line. init_matrix clears MATRIX, takes the topology from catalogue
 * entry usedRLXmodule and refuses sizes that matrix_limits_error rejects. It then fills the cells
 * either through a dedicated filler (topologies 17, 29, 30) or through crosspoint and isolation
 * for every cell, followed by a few fixed overrides. The sizes it relies on are the globals MAX_X,
 * MAX_Y, MAX_DC and MAX_SUB that read_module_sizes fills from the switch driver.
 */
#include "switch/init_matrix.h"

#include <array>
#include <cstring>

#include <fmt/printf.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "qvsw/qvsw.h"
#include "switch/find_modules.h"
#include "switch/module_list.h"
#include "switch/relay_commands.h"
#include "ui/ui.h"

// Indexed [plane][row][column]. Crosspoint loops start at plane 1, row 1 and column 1, and row 0
// is reserved for isolation relays; init_matrix rewrites the whole array on every call.
MatrixCell MATRIX[MATRIX_PLANES][MATRIX_ROWS][MATRIX_COLUMNS];
// One record per Tributary test; in this file only fill_tributary writes it, and only record 0
// receives relay names.
TributaryRecord tributary[TRIB_TESTS];

namespace {

// Writes a relay number; a place outside MATRIX is never written.
void put(int d, int y, int x, int k, bool second = false) {
    // Out-of-range indices are dropped without a write, so a formula result, a minimum column
    // count or a second isolation bank at column MAX_Y + y cannot land outside the array.
    if (d < 0 || d >= MATRIX_PLANES || y < 0 || y >= MATRIX_ROWS || x < 0 || x >= MATRIX_COLUMNS) return;
    (second ? MATRIX[d][y][x].relay2 : MATRIX[d][y][x].relay) = k;
}

// Gives 0 when usedRLXmodule lies outside 1..RLX_LAST_MODULE; init_matrix then treats the topology
// as undefined.
int topology_of_module() {
    return usedRLXmodule >= 1 && usedRLXmodule <= RLX_LAST_MODULE ? RLXmodules[usedRLXmodule].topology : 0;
}

// Topologies whose planes are the sub-units (banks) rather than the daughter cards.
bool planes_are_subunits(int topology) {
    // For these topologies the plane loop in init_matrix runs over MAX_SUB instead of MAX_DC, and
    // matrix_limits_error checks MAX_SUB against the plane limit as well.
    return topology == 11 || topology == 15 || topology == 16 || topology == 17 || topology == 34;
}
// Topologies that fill plane 1 only.
bool plane_one_only(int topology) {
    // These fill plane 1 alone whatever MAX_DC is; 30 does it in fill_code30, while 18 and 19 go
    // through crosspoint with planes set to 1.
    return topology == 18 || topology == 19 || topology == 30;
}

// e picks a block of four Y lines and g a block of six columns; the x = 6, 12, 18 cases replace e
// in the lower blocks. Examples: y=1, x=1 gives 64+1-1-63 = 1; y=5, x=1 gives e=11, so 17; y=1,
// x=7 gives g=-427, so 21.
int code24(int y, int x) {
    int e = y <= 4 ? -1 : y <= 8 ? 11 : y <= 12 ? 23 : 35;
    int g = x <= 6 ? -63 : x <= 12 ? -427 : x <= 18 ? -791 : -1155;
    if (x == 6 && y >= 13) e = -320;
    if (x == 12 && y >= 13) e = -329;
    if (x == 12 && y >= 9 && y <= 12) e = -341;
    if (x == 18 && y >= 13) e = -329;
    if (x == 18 && y >= 9 && y <= 12) e = -341;
    if (x == 18 && y >= 5 && y <= 8) e = -353;
    return 64 * x + y + e + g;
}

int code19(int x) {
    if (x <= 16) return x + 80;
    if (x <= 32) return x + 48;
    if (x <= 48) return x + 16;
    if (x <= 64) return x - 16;
    if (x <= 80) return x - 48;
    if (x <= 96) return x - 80;
    constexpr std::array<int, 3> tail{99, 100, 98};
    return x <= 99 ? tail[x - 97] : 0;
}

// Only rows 1 to 4 have relays, and columns up to 10 and above 10 use separate formulas. Examples:
// (y=1, x=1) gives 3, (y=1, x=11) gives 43, (y=2, x=1) gives 22; any other row gives 0.
int code32(int y, int x) {
    switch (y) {
    case 1:
        return x <= 10 ? x + 2 : x + 32;
    case 2:
        return x <= 10 ? 23 - x : 73 - x;
    case 3:
        return x <= 10 ? x + 24 : x + 50;
    case 4:
        return x <= 10 ? 45 - x : 91 - x;
    default:
        return 0;
    }
}

// Relay number of crosspoint (d, y, x) for the codes given by one formula; 0 = no relay.
int crosspoint(int topology, int d, int y, int x) {
    // Lookup tables indexed by column - 1, so columns past their end give 0; for example code10 at
    // x=13 gives 1.
    static constexpr std::array<int, 8> code5{10, 16, 9, 15, 8, 14, 7, 13};
    static constexpr std::array<int, 16> code10{10, 16, 9, 15, 8, 14, 7, 13, 6, 12, 5, 11, 1, 2, 3, 4};
    switch (topology) {
    // Eight relays per column, numbered down the rows: y=3, x=2 gives 16+3-8 = 11.
    case 1:
        return 8 * x + y - 8;
    // Rows 5 and up add 64. Examples: x=1, y=1 gives 1; x=9, y=1 gives 9+8+16 = 33; x=1, y=5 gives
    // 65. Columns beyond 24 get no relay.
    case 2: {
        int e = y <= 4 ? 0 : 64;
        if (x <= 8) return x + 8 * y + e - 8;
        if (x <= 16) return x + 8 * y + e + 16;
        if (x <= 24) return x + 8 * y + e + 40;
        return 0;
    }
    // Odd numbers step by two per row: x=1, y=1 gives 1, and y=2 gives 3.
    case 3:
    case 12:
        return x < 24 ? 16 * x + 2 * y - 17 : 16 * x + 2 * y - 384;
    // Numbered by plane and column only, so every row of a plane shares a relay: d=1, x=1 gives 2;
    // d=2, x=13 gives 26+80-65 = 41.
    case 4:
        return x <= 12 ? 2 * x + 24 * d - 24 : 2 * x + 40 * d - 65;
    case 5:
        return x <= 8 ? code5[x - 1] : 0;
    case 6:
    case 8:
        return x <= 22 ? 8 * x + y - 8 : 8 * x + y - 180;
    // Numbered by column alone, so every row and plane of a column gets the same relay.
    case 7:
    case 14:
        return x;
    // Blocks of 23 columns restart near the bottom of the numbering: x=1, y=1 gives 1; x=24, y=1
    // gives 384+1-380 = 5.
    case 9:
        if (x <= 23) return 16 * x + y - 16;
        if (x <= 46) return 16 * x + y - 380;
        if (x <= 69) return 16 * x + y - 744;
        return 16 * x + y - 1108;
    case 10:
        return x <= 16 ? code10[x - 1] : 0;
    case 11:
        return 12 * y + x - 12;
    case 13:
        return 8 * x + y - 8;
    case 15:
        return x + 24 * y - 24;
    case 16:
        // Each plane adds 100: d=2, y=1, x=1 gives 1+32+200-132 = 101.
        return x + 32 * y + 100 * d - 132;
    case 18:
        return x < 24 ? 8 * x + y - 8 : 8 * x + y - 192;
    case 19:
        return code19(x);
    case 20:
        return 16 * x + y - 16;
    case 21:
    case 26:
        return x + 44 * y - 44;
    case 22:
        // Rows count downward: y=1, x=1 gives 225; y=8, x=1 gives 1.
        return x - 32 * y + 256;
    case 23:
        // Columns past 12 jump to a second block: x=1, y=1 gives 1; x=13, y=1 gives 13+21+159 =
        // 193.
        return x <= 12 ? x + 12 * y - 12 : x + 21 * y + 159;
    case 24:
        return code24(y, x);
    case 25:
        return 4 * x + y - 4;
    case 27:
        // Numbers 5 and 6 of each plane are skipped: d=1, x=4 gives 4, but x=5 gives 7.
        return x <= 4 ? x + 12 * d - 12 : x + 12 * d - 10;
    case 28:
        return x + 6 * d - 6;
    case 31:
        // x=1, y=1 gives 1; x=28, y=1 gives 28+89 = 117.
        return x < 28 ? x + 27 * (y - 1) : x + 89 + 28 * (y - 1);
    case 32:
        return code32(y, x);
    case 33:
        return x + 32 * y - 32;
    case 34:
        // x=16, y=1 gives 16; x=17, y=1 gives 17+16+32 = 65.
        return x <= 16 ? x + 16 * y - 16 : x + 16 * y + 32;
    // The default 0 also covers topologies 17, 29 and 30, which init_matrix fills elsewhere.
    default:
        return 0;
    }
}

// Isolation relay of Y line y, 0 = none.
int isolation(int topology, int y) {
    // The result is the Y line plus a topology offset: topology 1, y=1 gives 177, while topology
    // 22 counts down, so y=1 gives 264.
    switch (topology) {
    case 1:
    case 8:
        return 176 + y;
    case 2:
        return 192 + y;
    case 3:
    case 9:
    case 12:
    case 24:
        return 368 + y;
    case 6:
        return 177 + y;
    case 13:
        return 240 + y;
    case 22:
        return 265 - y;
    case 31:
        return 108 + y;
    default:
        return 0;
    }
}

// Columns 1..MAX_X/2 and 33..MAX_X are numbered separately, and every plane gets the same numbers:
// x=1, y=2 gives 33; x=33, y=1 gives 101.
void fill_code17(int planes) {
    for (int d = 1; d <= planes; ++d) {
        for (int x = 1; x <= MAX_X / 2; ++x)
            for (int y = 1; y <= 4; ++y)
                put(d, y, x, x + 32 * (y - 1));
        for (int x = 33; x <= MAX_X; ++x)
            for (int y = 1; y <= 4; ++y)
                put(d, y, x, x + 68 + 32 * (y - 1));
    }
}

// Each pair of adjacent columns shares one relay. n counts the pairs in row order, so the
// numbering continues from row to row, and base shifts with each 32-column block.
void fill_code30() {
    int n = 0;
    for (int y = 1; y <= MAX_Y; ++y)
        for (int x = 1; x <= MAX_X; x += 2) {
            ++n;
            int base = x < 33    ? 80
                       : x < 65  ? 48
                       : x < 97  ? 16
                       : x < 129 ? -16
                       : x < 161 ? -48
                       : x < 192 ? -80
                       : x < 197 ? 2
                                 : -1;
            // With y=1, columns 1 and 2 both get 81, and columns 3 and 4 get 82.
            put(1, y, x, base + n);
            put(1, y, x + 1, base + n);
        }
    // Written after the loop, so row 0, column 1 of plane 1 ends as 97.
    put(1, 0, 1, 97);
}

// Copies at most N-1 characters and always terminates the field, so longer text is cut to fit.
template <std::size_t N> void set_text(char (&target)[N], const std::string& text) {
    std::strncpy(target, text.c_str(), N - 1);
    target[N - 1] = '\0';
}

// The Tributary tests start untested; record 0 names the relays of every channel.
void fill_tributary() {
    // Zeroing clears names, steps and verdicts; the loops then mark verdicts -1 (untested) only
    // within both MAX_X and the array bounds.
    std::memset(tributary, 0, sizeof tributary);
    for (auto& record : tributary) {
        // Groups run only up to MAX_X/2: with MAX_X = 8, groups 1..4 get -1 and groups 5..8 stay
        // 0.
        for (int g = 1; g <= MAX_X / 2 && g <= TRIB_GROUPS; ++g)
            record.groupVerdict[g] = -1;
        for (int s = 1; s <= TRIB_SUBS; ++s)
            for (int c = 1; c <= MAX_X && c <= TRIB_CHANNELS; ++c)
                record.verdict[s][c] = -1;
    }
    // Sub-units 1, 2 and 5 use two relays per channel in steps of six: channel 1 gives "K1, K2",
    // "K3, K4" and "K5, K6"; channel 2 starts at "K7, K8".
    auto& names = tributary[0].relayName;
    for (int c = 1; c <= MAX_X && c <= TRIB_CHANNELS; ++c) {
        set_text(names[1][c], fmt::sprintf("K%i, K%i", 6 * c - 5, 6 * c - 4));
        set_text(names[2][c], fmt::sprintf("K%i, K%i", 6 * c - 3, 6 * c - 2));
        set_text(names[5][c], fmt::sprintf("K%i, K%i", 6 * c - 1, 6 * c));
    }
    // Used for sub-units 3 and 4 when MAX_X is exactly 8.
    static constexpr std::array<const char*, 8> sub3of8{
        "K125, K123, K119", "K125, K123", "K125, K118", "K125", "K122, K117", "K122", "K116", "K126"};
    static constexpr std::array<const char*, 8> sub4of8{
        "K110, K108, K104", "K110, K108", "K110, K103", "K110", "K107, K102", "K107", "K101", "K111"};
    // Sixteen channels: each sub-unit selects its channel through a tree of fifteen relays, and
    // a channel is named by the relays it energises. Channel 16 is the tree at rest: "none".
    static constexpr std::array<const char*, 16> sub3of16{"K126, K125, K123, K119",
                                                          "K126, K125, K123",
                                                          "K126, K125, K118",
                                                          "K126, K125",
                                                          "K126, K122, K117",
                                                          "K126, K122",
                                                          "K126, K116",
                                                          "K126",
                                                          "K124, K121, K115",
                                                          "K124, K121",
                                                          "K124, K114",
                                                          "K124",
                                                          "K120, K113",
                                                          "K120",
                                                          "K112",
                                                          "none"};
    static constexpr std::array<const char*, 16> sub4of16{"K111, K110, K108, K104",
                                                          "K111, K110, K108",
                                                          "K111, K110, K103",
                                                          "K111, K110",
                                                          "K111, K107, K102",
                                                          "K111, K107",
                                                          "K111, K101",
                                                          "K111",
                                                          "K109, K106, K100",
                                                          "K109, K106",
                                                          "K109, K99",
                                                          "K109",
                                                          "K105, K98",
                                                          "K105",
                                                          "K97",
                                                          "none"};
    // Sub-units 3 and 4 take their names from the tables rather than from MAX_X: an eight-channel
    // module stops after channel 8, and any other MAX_X fills all 16 channels.
    for (int c = 1; c <= TRIB_CHANNELS; ++c) {
        bool eight = MAX_X == 8;
        if (eight && c > 8) break;
        set_text(names[3][c], eight ? sub3of8[c - 1] : sub3of16[c - 1]);
        set_text(names[4][c], eight ? sub4of8[c - 1] : sub4of16[c - 1]);
    }
}

} // namespace

// The checks run in this order and return the first that fails. For example, MAX_Y = 20 reports
// the row limit even when MAX_X is also too large. Negative sizes are tested last.
std::string matrix_limits_error() {
    const int topology = topology_of_module();
    if (MAX_Y > MATRIX_MAX_Y)
        return fmt::sprintf("the module reports %i rows; the relay matrix holds at most %i", MAX_Y,
                            MATRIX_MAX_Y);
    if (MAX_X > MATRIX_MAX_X)
        return fmt::sprintf("the module reports %i columns per card; the relay matrix holds at most %i",
                            MAX_X, MATRIX_MAX_X);
    if (MAX_DC > MATRIX_MAX_DC)
        return fmt::sprintf(
            "the module reports %i daughter cards or banks; the relay matrix holds at most %i", MAX_DC,
            MATRIX_MAX_DC);
    if (planes_are_subunits(topology) && MAX_SUB > MATRIX_MAX_DC)
        return fmt::sprintf("the module reports %i sub-units; the relay matrix holds at most %i", MAX_SUB,
                            MATRIX_MAX_DC);
    // Topology 29 is filled into the Tributary table, whose channel dimension holds 16.
    if (topology == 29 && MAX_X > TRIB_CHANNELS)
        return fmt::sprintf("the module reports %i channels; the Tributary tests hold at most %i", MAX_X,
                            TRIB_CHANNELS);
    if (MAX_X < 0 || MAX_Y < 0 || MAX_DC < 0 || MAX_SUB < 0) return "the module reports no valid sizes";
    return {};
}

void init_matrix() {
    // Clearing first means every refusal below leaves MATRIX with no relays at all.
    std::memset(MATRIX, 0, sizeof MATRIX);
    relay_commands_forget(); // the start-up opened the module with a reset
    const int topology = topology_of_module();
    // Both the 0 from topology_of_module and catalogue rows whose topology is 0 end here; the
    // popup is shown only when isRcard is not set.
    if (topology < 1 || topology > 34) {
        if (!isRcard) MessagePopup("Init Matrix", "given lookup table not defined");
        return;
    }
    if (std::string why = matrix_limits_error(); !why.empty()) {
        MessagePopup("Init Matrix", why.c_str());
        return;
    }
    // These three fill everything themselves and skip the crosspoint, isolation and override
    // passes.
    switch (topology) {
    case 17:
        fill_code17(MAX_SUB);
        return;
    case 29:
        fill_tributary();
        return;
    case 30:
        fill_code30();
        return;
    default:
        break;
    }
    // For example, topology 11 with MAX_SUB = 2 fills 2 planes, topology 18 fills 1, and the
    // others fill MAX_DC.
    const int planes = planes_are_subunits(topology) ? MAX_SUB : plane_one_only(topology) ? 1 : MAX_DC;
    const int rows = topology == 32 ? 4 : MAX_Y;
    // Topology 23 always fills at least columns 1..12, even when MAX_X is smaller.
    const int columns = topology == 23 ? (MAX_X < 12 ? 12 : MAX_X) : MAX_X;
    for (int d = 1; d <= planes; ++d)
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= columns; ++x)
                put(d, y, x, crosspoint(topology, d, y, x));
    // Isolation relays cover all MAX_DC planes whatever plane count was used above; column y of
    // row 0 belongs to Y line y.
    for (int d = 1; d <= MAX_DC; ++d)
        for (int y = 1; y <= MAX_Y; ++y) {
            put(d, 0, y, isolation(topology, y));
            // With MAX_Y = 8, topology 12's second bank puts 377..384 into columns 9..16, next to
            // 369..376 in columns 1..8.
            if (topology == 12) put(d, 0, MAX_Y + y, 368 + MAX_Y + y);
            // For y=1, topology 31 gets relay 109 from isolation and relay2 113.
            if (topology == 31) put(d, 0, y, 112 + y, true);
        }
    // These fixed cells are written last, so they replace formula values: for topology 32, row 1,
    // column 11 held 43 from code32 and becomes 1.
    switch (topology) {
    case 4:
        put(1, 0, 1, 2321), put(2, 0, 1, 2527);
        break;
    case 19:
        put(1, 0, 1, 97);
        break;
    case 32:
        put(1, 1, 11, 1), put(1, 1, 12, 2), put(1, 3, 11, 23), put(1, 3, 12, 24);
        break;
    default:
        break;
    }
}

// Indexed by the type code; codes outside 0..8 give "unknown".
const char* subunit_type_name(int type) {
    static constexpr std::array<const char*, 9> names{
        "-",         "Uncommitted Switches", "MUX (single mode)", "MUX (multi mode)", "Standard Matrix",
        "RF Matrix", "Digital Outputs ",     "Progr.Resistor",    "unknown"};
    return type >= 0 && type < static_cast<int>(names.size()) ? names[type] : "unknown";
}

int read_module_sizes(int handle, std::string* subunitText, std::string* koraLine) {
    int firstError = 0;
    // Keeps only the first non-zero status, but every later driver call still runs, so sizes after
    // a failure are still read.
    auto note = [&](int status) {
        if (firstError == 0) firstError = status;
        return status;
    };
    subunitText->clear();
    koraLine->clear();
    int dcCount = 0;
    // A failed read or a count of 0 or less becomes one daughter card, so the division of columns
    // below never divides by zero.
    if (qvsw_getSubAttribute(handle, 1, 1, QVSW_ATTR_DAUGHTER_CARDS, &dcCount) != 0) dcCount = 0;
    if (dcCount <= 0) dcCount = 1;
    MAX_DC = dcCount;
    if (UI_Handle > 0) SetCtrlVal(UI_Handle, IVPUI_SEL_DC, dcCount);
    int inputs = 0;
    note(qvsw_getSubCounts(handle, &inputs, &MAX_SUB));
    isMUX = 0;
    int rows = 0, columns = 0; // of the last sub-unit
    // Each pass overwrites MAX_Y and MAX_X, so the last sub-unit's sizes remain. MAX_X is columns
    // per card: 128 columns on 2 cards gives 64.
    for (int s = 1; s <= MAX_SUB; ++s) {
        int type = 0;
        rows = columns = 0;
        note(qvsw_getSubInfo(handle, s, 1, &type, &rows, &columns));
        // MUX sub-units make each sub-unit a plane, unless isRcard is set.
        if ((type == QVSW_TYPE_MUX || type == QVSW_TYPE_MUX_MULTI) && !isRcard) MAX_DC = MAX_SUB, isMUX = 1;
        MAX_Y = rows;
        MAX_X = columns / dcCount;
        *subunitText +=
            fmt::sprintf("SubUnit %i:%s\nrows:%i   columns:%i \n", s, subunit_type_name(type), rows, columns);
    }
    // An out-of-range index falls back to entry 0.
    const ModuleEntry& entry =
        RLXmodules[usedRLXmodule >= 0 && usedRLXmodule <= RLX_LAST_MODULE ? usedRLXmodule : 0];
    isDUAL = is992 = 0;
    if (isKORA) {
        // The bus models take their sizes from the daughter-card matrix, sub-unit 1 (their later
        // sub-units are the bus switches); the others keep those of the last sub-unit.
        const bool dual = std::strcmp(entry.kind, "KORA -M") == 0;
        const bool km992 = !dual && std::strstr(entry.code, "KM-992") != nullptr;
        if (dual || km992) {
            int type = 0;
            rows = columns = 0;
            note(qvsw_getSubInfo(handle, 1, 1, &type, &rows, &columns));
        }
        const char* form = "KORA configuration: %ix%i   %i DCs %ix%i each\n";
        if (dual) {
            isDUAL = 1;
            // The dual-bus variant has 46 columns per card, and the card count comes from the
            // total: 92 columns gives MAX_DC = 2.
            MAX_Y = rows, MAX_X = 46, MAX_DC = columns / 46;
            form = "KORA DUAL BUS configuration: %ix%i   %i DCs %ix%i each\n";
        } else if (km992) {
            is992 = 1;
            // This variant has 55 columns per card, so 110 columns gives MAX_DC = 2.
            MAX_Y = rows, MAX_X = 55, MAX_DC = columns / 55;
            form = "KORA KM-992 configuration: %ix%i   %i DCs %ix%i each\n";
        } else {
            MAX_Y = rows, MAX_X = columns / dcCount, MAX_DC = dcCount;
        }
        *koraLine = fmt::sprintf(form, columns, rows, MAX_DC, MAX_X, rows);
    }
    // A 2-pole entry gives AorB = 1; entries with 1 pole or no poles give 0.
    AorB = entry.poles > 0 ? entry.poles - 1 : 0;
    return firstError;
}

int is_KORA(int panel, int control, int event, void*, int, int) {
    // Only commit events act; the daughter-card count control is dimmed while the box is
    // unchecked.
    if (event != EVENT_COMMIT) return 0;
    int checked = 0;
    GetCtrlVal(panel, control, &checked);
    SetCtrlAttribute(panel, IVPUI_SEL_DC, ATTR_DIMMED, checked ? 0 : 1);
    return 0;
}
REGISTER_CTRL_CALLBACK(is_KORA);
