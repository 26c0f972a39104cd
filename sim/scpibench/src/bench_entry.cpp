#include "scpibench/bench_entry.h"

#include <cctype>

namespace qvscpi {

namespace {

// TCPIP[n]::host::instN::INSTR or TCPIP[n]::host::hislipN::INSTR: sets the link and device name.
bool lan_device(EmulatorEntry* entry) {
    std::string r = entry->resource;
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = r.find("::");
    const auto second = first == std::string::npos ? first : r.find("::", first + 2);
    if (r.rfind("tcpip", 0) != 0 || second == std::string::npos || r.size() < 7 ||
        r.compare(r.size() - 7, 7, "::instr") != 0)
        return false;
    const std::string device = r.substr(second + 2, r.size() - 7 - second - 2);
    auto numbered = [&](const char* prefix) {
        const std::string p = prefix;
        return device.rfind(p, 0) == 0 && device.size() > p.size() &&
               device.find_first_not_of("0123456789", p.size()) == std::string::npos;
    };
    if (numbered("inst"))
        entry->link = Link::Vxi11;
    else if (numbered("hislip"))
        entry->link = Link::Hislip;
    else
        return false;
    entry->device = device;
    return true;
}

} // namespace

bool is_emulator_entry(const nlohmann::json& e) {
    return e.is_object() && e.contains("emulator");
}

std::string read_emulator_entry(const nlohmann::json& e, std::size_t index, EmulatorEntry* entry) {
    const std::string where = "dmms[" + std::to_string(index) + "]";
    *entry = EmulatorEntry{};
    if (!e.at("emulator").is_string() || !model_from_name(e.at("emulator").get<std::string>(), &entry->model))
        return where + ".emulator: not 34401A, 34410A, 34460A, 34461A, 34465A, 34470A, 2000, 2010 or 2015";
    if (!e.contains("resource") || !e.at("resource").is_string())
        return where + ".resource: a resource text is needed";
    entry->resource = e.at("resource").get<std::string>();
    std::string r = entry->resource;
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (r.rfind("ASRL", 0) == 0) {
        entry->serial = true;
        entry->link = Link::Serial;
    } else if (r.rfind("TCPIP", 0) == 0 && r.find("::SOCKET") != std::string::npos) {
        entry->link = Link::Socket;
    } else if (!lan_device(entry)) {
        return where +
               ".resource: the bench offers TCPIP::host::port::SOCKET, TCPIP::host::instN::INSTR (VXI-11), "
               "TCPIP::host::hislipN::INSTR or ASRL<n>::INSTR";
    }
    if (e.contains("time_scale")) {
        if (!e.at("time_scale").is_number() || e.at("time_scale").get<double>() < 0)
            return where + ".time_scale: a number from 0 up";
        entry->timeScale = e.at("time_scale").get<double>();
    }
    return {};
}

} // namespace qvscpi
