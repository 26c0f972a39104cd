#include "exec/fault_map.h"

#include <fmt/format.h>

#include "exec/fault_map_window.h"

namespace {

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
    case RelayShade::Unverified:
        break;
    }
    return 0x9FC5E8;
}

FaultMapProviderRegistration::FaultMapProviderRegistration(FaultMapProvider p) {
    provider() = p;
}

namespace {
FaultMapData& kept_fault_map() {
    static FaultMapData kept;
    return kept;
}
} // namespace

FaultMapData collect_fault_map() {
    FaultMapData map = provider() ? provider()() : FaultMapData{};
    return map.valid ? map : kept_fault_map();
}

void fault_map_keep() {
    kept_fault_map() = collect_fault_map();
}

void fault_map_forget() {
    kept_fault_map() = FaultMapData{};
}

std::vector<std::string> faulty_relay_names(const FaultMapData& map) {
    std::vector<std::string> names;
    for (const auto& r : map.relays) {
        // As the fault summary counts them: anything but untested and all-pass is faulty.
        if (r.kind == "path" ? r.cls == RelayClass::Functional || r.cls == RelayClass::Untested
                             : r.flags == 0 || r.flags == 12)
            continue;
        const std::string bank = r.kind == "isolation" ? "DC" : map.bank_word;
        names.push_back(bank.empty() ? r.name : fmt::format("{}{} {}", bank, r.bank, r.name));
    }
    return names;
}

void fault_map_changed() {
    fault_map_window_refresh(false);
}

void fault_map_show() {
    fault_map_window_open();
}
