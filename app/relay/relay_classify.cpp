#include "relay/relay_classify.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "exec/run_record.h"
#include "relay/relay_common.h"

namespace {

constexpr int kRows = MATRIX_ROWS, kColumns = MATRIX_COLUMNS;

struct Evidence {
    bool set = false, failed = false;
    short mode = 0;
    double reading = 0, low = 0, high = 0;
    std::string text;
};
struct CellEvidence {
    Evidence closed, open; // the check with the relay closed, and with it open
};

std::unordered_map<int, CellEvidence>& evidence() {
    static std::unordered_map<int, CellEvidence> table;
    return table;
}

// Cells of MATRIX, then the second isolation relays, then the daisy-chain paths.
int key(int slot, int row, int column, bool second = false) {
    return ((second ? MATRIX_PLANES : 0) + slot) * kRows * kColumns + row * kColumns + column;
}
int path_key(int sub, int channel) {
    return key(2 * MATRIX_PLANES + sub, 0, channel);
}

// A failed closed path that never closed: with the contact open the reading is over range, or
// at best made through the adapter's isolation resistors, which adds at least the lowest
// isolation limit to what the closed path may read. A reading above the limit by less than that
// went through the contact: its resistance is too high.
bool reads_open(const Evidence& e) {
    constexpr double kOverRange = 1e6;
    const double isolation = MIN_RISOL[AorB == 1 ? 1 : 0];
    const double limit = e.mode == 0 ? e.low : e.high;
    return e.reading >= kOverRange || (isolation > 0 && e.reading >= limit + isolation);
}

void take(RelayEntry& r, const Evidence& e) {
    if (!e.set) return;
    r.has_reading = true;
    r.reading = e.reading;
    r.low = e.low;
    r.high = e.high;
    r.mode = e.mode;
    r.step_text = e.text;
}

int bank_count() {
    const int nb = isMATRIX ? MAX_SUB : MAX_DC;
    return std::clamp(nb, 0, MATRIX_MAX_DC);
}

std::string bank_title(int b) {
    if (isKORA) return relay_fmt("Daughtercard %i", b);
    if (isMUX || isMATRIX) return relay_fmt("BANK %i", b);
    return relay_fmt("Module %i", b);
}

void add_cell(FaultMapData& map, int b, int row, int column, int flags, int relayNumber, int evidenceColumn,
              bool second = false) {
    // No relay fitted there. Row 0 without a relay number is a marker some scans keep (the
    // common of a multiplexer bank), not an isolation relay.
    if (relayNumber == 0 && (flags == 0 || row == 0)) return;
    RelayEntry r;
    r.bank = b;
    r.row = row;
    r.column = column;
    r.kind = row == 0 ? "isolation" : "crosspoint";
    r.relay = relayNumber;
    r.name = relay_fmt("K%i", relayNumber);
    r.flags = flags;
    classify_relay(r, b, row, evidenceColumn, second);
    map.relays.push_back(std::move(r));
}

// Channel 16 of sub-units 3 and 4 of the 16-channel module energises no relay ("none"): it is
// the channel-select tree at rest, one resting contact per level. The tests close and judge it,
// so its path is listed by those relays.
const char* rest_path_name(int s, int ch) {
    if (MAX_X != 16 || ch != 16) return nullptr;
    return s == 3 ? "K126, K124, K120, K112 at rest" : s == 4 ? "K111, K109, K105, K97 at rest" : nullptr;
}

// The daisy-chain modules keep their results per path (a chain of relays) in the tributary
// table, not in MATRIX: -1 untested, 1 PASS, 0 FAIL in any of its test records.
void add_tributary_paths(FaultMapData& map) {
    const int channels = std::clamp(MAX_X, 0, TRIB_CHANNELS);
    for (int s = 1; s <= TRIB_SUBS; ++s) {
        map.banks.push_back({s, relay_fmt("Tributary sub-unit %i", s), 1, channels, 0});
        for (int ch = 1; ch <= channels; ++ch) {
            const char* names = tributary[0].relayName[s][ch];
            if (std::string_view(names) == "none") names = rest_path_name(s, ch);
            if (names == nullptr || !names[0]) continue;
            bool passed = false, failed = false;
            for (const auto& record : tributary) {
                passed = passed || record.verdict[s][ch] == 1;
                failed = failed || record.verdict[s][ch] == 0;
            }
            RelayEntry r;
            r.bank = s;
            r.row = 1;
            r.column = ch;
            r.kind = "path";
            r.name = std::string(names, strnlen(names, TRIB_TEXT));
            r.flags = failed ? FAILCLOSED : passed ? (PASSCLOSED | PASSOPEN) : 0;
            r.cls = failed ? RelayClass::StuckOpen : passed ? RelayClass::Functional : RelayClass::Untested;
            r.shade = failed ? RelayShade::FailedClosed : passed ? RelayShade::Passed : RelayShade::Untested;
            const auto it = evidence().find(path_key(s, ch));
            if (it != evidence().end()) {
                const Evidence& e = it->second.closed;
                take(r, e);
                // A path that had to stay open, or read below its window, conducts where it must not.
                const bool conducts = e.mode == 0 || (e.mode == 1 && e.reading < e.low);
                if (failed && e.set && conducts) {
                    r.cls = RelayClass::StuckClosed;
                    r.shade = RelayShade::FailedOpen;
                } else if (failed && e.set && !reads_open(e)) {
                    r.cls = RelayClass::HighContact;
                    r.shade = RelayShade::HighContact;
                }
            }
            map.relays.push_back(std::move(r));
        }
    }
}

} // namespace

void relay_note_path_verdict(int sub, int channel, bool fresh) {
    if (!LastVerdict.valid) return;
    Evidence& e = evidence()[path_key(sub, channel)].closed;
    if (fresh) e = {};
    // The first failure decides; until one comes, the latest reading.
    if (e.set && e.failed) return;
    e = {true,
         !LastVerdict.passed,
         LastVerdict.mode,
         LastVerdict.measured,
         LastVerdict.low,
         LastVerdict.high,
         LastVerdict.description};
}

void relay_note_verdict(int slot, int row, int column, int before, int bits, bool second) {
    if (!LastVerdict.valid) return;
    CellEvidence& cell = evidence()[key(slot, row, column, second)];
    if (before == 0) cell = {};
    const bool closedCheck = bits & (FAILCLOSED | PASSCLOSED);
    Evidence& e = closedCheck ? cell.closed : cell.open;
    const bool failing = bits & (FAILCLOSED | FAILOPEN | WELDED);
    // The first failure decides; a weld found later still names the reading that proved it.
    if (e.set && e.failed && !(bits & WELDED)) return;
    if (e.set && e.failed && !failing) return;
    e = {true,
         failing,
         LastVerdict.mode,
         LastVerdict.measured,
         LastVerdict.low,
         LastVerdict.high,
         LastVerdict.description};
}

void classify_relay(RelayEntry& r, int slot, int row, int column, bool second) {
    const auto it = column < 0 ? evidence().end() : evidence().find(key(slot, row, column, second));
    const CellEvidence none{};
    const CellEvidence& e = it == evidence().end() ? none : it->second;
    const int f = r.flags;
    if (f == 0) {
        r.cls = RelayClass::Untested;
        r.shade = RelayShade::Untested;
    } else if (f & WELDED) {
        r.cls = RelayClass::StuckClosed;
        r.shade = RelayShade::Welded;
        take(r, e.open);
    } else if (f & FAILOPEN) {
        r.cls = RelayClass::StuckClosed;
        r.shade = RelayShade::FailedOpen;
        take(r, e.open);
    } else if (f & FAILCLOSED) {
        // Without the reading the failure is only known as a failed closed check.
        const bool high = e.closed.set && !reads_open(e.closed);
        r.cls = high ? RelayClass::HighContact : RelayClass::StuckOpen;
        r.shade = high ? RelayShade::HighContact : RelayShade::FailedClosed;
        take(r, e.closed);
    } else if (f == (PASSOPEN | PASSCLOSED)) {
        r.cls = RelayClass::Functional;
        r.shade = RelayShade::Passed;
        take(r, e.closed.set ? e.closed : e.open);
    } else {
        r.cls = RelayClass::Unverified;
        r.shade = RelayShade::Unverified;
        take(r, e.closed.set ? e.closed : e.open);
    }
}

FaultMapData relay_fault_map() {
    FaultMapData map;
    map.valid = qvsw_initialized != 0 && !isRcard;
    map.module = KORA_type;
    map.resource = KORA_resource;
    std::string model;
    parse_card_id(qvsw_card_ID, &model, &map.serial);
    map.bank_word = isKORA ? "DC" : (isMUX || isMATRIX) ? "BANK" : "";
    if (!map.valid) return map;
    if (isTRIBUTARY) {
        add_tributary_paths(map);
        return map;
    }
    const int rows = std::clamp(MAX_Y, 0, MATRIX_MAX_Y);
    const int columns = std::clamp(MAX_X, 0, MATRIX_MAX_X);
    const int isoEntries = std::min(isDUAL ? 2 * rows : rows, MATRIX_MAX_X);
    for (int b = 1; b <= bank_count(); ++b) {
        FaultMapBank bank{b, bank_title(b), rows, columns, 0};
        const std::size_t first = map.relays.size();
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= columns; ++x) {
                const MatrixCell& c = MATRIX[b][y][x];
                add_cell(map, b, y, x, c.flags, c.relay, x);
            }
        const std::size_t crosspoints = map.relays.size();
        for (int y = 1; y <= isoEntries; ++y) {
            const MatrixCell& c = MATRIX[b][0][y];
            add_cell(map, b, 0, y, c.flags, c.relay, y);
        }
        // The KM-992 has a second isolation relay on every Y line (flags2, relay2).
        if (is992)
            for (int y = 1; y <= rows; ++y) {
                const MatrixCell& c = MATRIX[b][0][y];
                if (c.relay2 == 0 && c.flags2 == 0) continue;
                add_cell(map, b, 0, rows + y, c.flags2, c.relay2, y, true);
            }
        for (std::size_t i = crosspoints; i < map.relays.size(); ++i)
            bank.isolation = std::max(bank.isolation, map.relays[i].column);
        if (map.relays.size() > first || rows > 0) map.banks.push_back(bank);
    }
    return map;
}

static const FaultMapProviderRegistration fault_map_provider{relay_fault_map};
