/*
 * Turns the relay tests' view of the module under test into the data that the fault map window,
 * the reports and the batch summary use. A provider function, registered by a static
 * FaultMapProviderRegistration, yields the live map. collect_fault_map uses the snapshot stored by
 * fault_map_keep when there is no provider or its map is invalid, then overlays the classes of the
 * last run's diagnosis from LastRunRecord. The name and colour tables give each class and shade
 * its text and 0xRRGGBB value, and faulty_relay_names turns the result into the summary's relay
 * names.
 */
#include "exec/fault_map.h"

#include <unordered_map>

#include <fmt/format.h>

#include "exec/fault_map_window.h"
#include "exec/run_record.h"

namespace {

// A function-local static, so a registration running in another file's static initialiser finds it
// constructed whatever the initialisation order; a null provider sends collect_fault_map to the
// kept map.
FaultMapProvider& provider() {
    static FaultMapProvider p = nullptr;
    return p;
}

} // namespace

const char* relay_class_name(RelayClass c) {
    switch (c) {
    case RelayClass::Untested:
        return "untested";
    case RelayClass::Functional:
        return "functional";
    case RelayClass::StuckOpen:
        return "stuck open";
    case RelayClass::StuckClosed:
        return "stuck closed";
    case RelayClass::HighContact:
        return "high contact resistance";
    case RelayClass::Suspect:
        return "suspect";
    case RelayClass::Drifting:
        return "drifting";
    case RelayClass::Unverified:
        break;
    }
    return "unverified";
}

const char* relay_shade_name(RelayShade s) {
    switch (s) {
    case RelayShade::Untested:
        return "untested";
    case RelayShade::Passed:
        return "passed";
    case RelayShade::FailedClosed:
        return "failed closed";
    case RelayShade::FailedOpen:
        return "failed open";
    case RelayShade::Welded:
        return "welded";
    case RelayShade::HighContact:
        return "high contact";
    case RelayShade::Suspect:
        return "suspect";
    case RelayShade::Drifting:
        return "drifting";
    case RelayShade::Unverified:
        break;
    }
    return "unverified";
}

int relay_shade_colour(RelayShade s) {
    switch (s) {
    case RelayShade::Untested:
        return 0xE4E4E4;
    case RelayShade::Passed:
        return 0x3CB44B;
    case RelayShade::FailedClosed:
        return 0xE6194B;
    case RelayShade::FailedOpen:
        return 0xF58231;
    case RelayShade::Welded:
        return 0x911EB4;
    case RelayShade::HighContact:
        return 0xFFD320;
    case RelayShade::Suspect:
        return 0xF032E6;
    case RelayShade::Drifting:
        return 0x008080;
    case RelayShade::Unverified:
        break;
    }
    return 0x9FC5E8;
}

const std::vector<RelayShade>& relay_shade_legend() {
    static const std::vector<RelayShade> legend{
        RelayShade::Passed,   RelayShade::FailedClosed, RelayShade::FailedOpen,
        RelayShade::Welded,   RelayShade::HighContact,  RelayShade::Suspect,
        RelayShade::Drifting, RelayShade::Unverified,   RelayShade::Untested};
    return legend;
}

// A later registration replaces an earlier one; only the last provider is kept.
FaultMapProviderRegistration::FaultMapProviderRegistration(FaultMapProvider p) {
    provider() = p;
}

// Only "path" and "isolation" are recognised; any other kind, an empty one included, counts as a
// crosspoint. A path has no single relay, so its K number is 0; bank, row and column are narrowed
// to 16 bits.
RelayId relay_id_of(const RelayEntry& e) {
    RelayId id;
    id.role = e.kind == "path"        ? RelayRole::Chain
              : e.kind == "isolation" ? RelayRole::Isolation
                                      : RelayRole::Crosspoint;
    id.bank = static_cast<std::int16_t>(e.bank);
    id.row = static_cast<std::int16_t>(e.row);
    id.column = static_cast<std::int16_t>(e.column);
    id.k = e.kind == "path" ? 0 : e.relay;
    return id;
}

namespace {
// Holds the snapshot until fault_map_forget replaces it with an empty, invalid map.
FaultMapData& kept_fault_map() {
    static FaultMapData kept;
    return kept;
}
} // namespace

namespace {

// Diagnosis classes carry no welded or failed-open distinction of their own: stuck closed is drawn
// welded, stuck open as failed closed.
RelayShade shade_of(RelayClass c) {
    switch (c) {
    case RelayClass::StuckOpen:
        return RelayShade::FailedClosed;
    case RelayClass::StuckClosed:
        return RelayShade::Welded;
    case RelayClass::HighContact:
        return RelayShade::HighContact;
    case RelayClass::Suspect:
        return RelayShade::Suspect;
    case RelayClass::Drifting:
        return RelayShade::Drifting;
    case RelayClass::Functional:
        return RelayShade::Passed;
    case RelayClass::Untested:
        return RelayShade::Untested;
    case RelayClass::Unverified:
        break;
    }
    return RelayShade::Unverified;
}

// An evidence index past the run's readings yields an empty string. Trailing newlines and spaces
// are cut from the step label; numbers use {:.4g}, so 0.123456 prints as 0.1235.
std::string deciding_text(const RunRecord& run, std::uint32_t index) {
    if (index >= run.readings.size()) return {};
    const JudgedReading& r = run.readings[index];
    std::string label = r.label;
    while (!label.empty() && (label.back() == '\n' || label.back() == ' '))
        label.pop_back();
    return fmt::format("{}: {} {:.4g} ohm (low {:.4g}, high {:.4g}), path {}", label,
                       r.passed ? "PASS" : "FAIL", r.reading, r.low, r.high, path_expect_name(r.expect));
}

// The classes of the diagnosis over the whole last run replace those of the flags, for the
// module that run tested. Relays the diagnosis could not tell about keep the flags' class. The
// run history marks drifting relays even where no diagnosis came about; a drifting relay still
// passes, so a class that failed is never replaced by it.
void apply_diagnosis(FaultMapData& map) {
    const RunRecord& run = LastRunRecord;
    // A kept map of another module, or one with no module, takes nothing from this run.
    if (!map.valid || map.module != run.module) return;
    std::unordered_map<std::uint64_t, const RelayDiagnosis*> byPlace;
    // When the run was not diagnosed as a whole, only the history's drifting entries are taken; a
    // later entry with the same relay key replaces an earlier one.
    for (const auto& d : run.diagnosis)
        if (run.diagnosed || d.cls == DiagClass::Drifting) byPlace[relay_key(d.relay)] = &d;
    if (byPlace.empty()) return;
    for (auto& e : map.relays) {
        // The kept map was itself collected through this function, so skipping diagnosed entries
        // keeps it from being classified twice or given its deciding lines again.
        if (e.diagnosed) continue;
        const auto it = byPlace.find(relay_key(relay_id_of(e)));
        if (it == byPlace.end()) continue;
        const RelayDiagnosis& d = *it->second;
        switch (d.cls) {
        case DiagClass::Faulty:
            e.cls = d.fault;
            break;
        case DiagClass::Suspect:
            e.cls = RelayClass::Suspect;
            break;
        case DiagClass::Functional:
            e.cls = RelayClass::Functional;
            break;
        case DiagClass::Drifting:
            // Example: a relay the flags class as StuckOpen stays StuckOpen even when the history
            // marks it drifting.
            if (e.cls != RelayClass::Functional && e.cls != RelayClass::Unverified &&
                e.cls != RelayClass::Untested)
                continue;
            e.cls = RelayClass::Drifting;
            break;
        case DiagClass::Unverified:
            continue;
        }
        e.shade = shade_of(e.cls);
        e.diagnosed = true;
        e.group = d.group;
        for (std::uint32_t index : d.evidence)
            e.deciding.push_back(deciding_text(run, index));
    }
}

} // namespace

FaultMapData collect_fault_map() {
    FaultMapData map = provider() ? provider()() : FaultMapData{};
    // No provider, or an invalid map from it, means the module's session is closed, and the kept
    // snapshot is used instead.
    if (!map.valid) map = kept_fault_map();
    apply_diagnosis(map);
    return map;
}

void fault_map_keep() {
    // Stored with the diagnosis already applied, so it stays readable after Close_Instruments
    // clears the verdicts.
    kept_fault_map() = collect_fault_map();
}

void fault_map_forget() {
    kept_fault_map() = FaultMapData{};
}

std::vector<std::string> faulty_relay_names(const FaultMapData& map) {
    std::vector<std::string> names;
    for (const auto& r : map.relays) {
        if (r.cls == RelayClass::Drifting) continue; // still passes
        // The diagnosis names what it classified; otherwise as the fault summary counts them:
        // anything but untested and all-pass is faulty.
        if (r.diagnosed) {
            if (r.cls == RelayClass::Functional || r.cls == RelayClass::Untested ||
                r.cls == RelayClass::Unverified)
                continue;
        } else if (r.kind == "path" ? r.cls == RelayClass::Functional || r.cls == RelayClass::Untested
                                    : r.flags == 0 || r.flags == 12) {
            continue;
        }
        // Isolation relays are always named with "DC"; other kinds take the map's bank word.
        // Example: bank word "BANK", bank 2, name "K7", suspect gives "BANK2 K7 (suspect)"; an
        // empty bank word leaves the bare name.
        const std::string bank = r.kind == "isolation" ? "DC" : map.bank_word;
        names.push_back((bank.empty() ? r.name : fmt::format("{}{} {}", bank, r.bank, r.name)) +
                        (r.cls == RelayClass::Suspect ? " (suspect)" : ""));
    }
    return names;
}

void fault_map_changed() {
    // false keeps the window's redraw throttle, so a scan that changes many flags costs few
    // redraws.
    fault_map_window_refresh(false);
}

void fault_map_show() {
    fault_map_window_open();
}
