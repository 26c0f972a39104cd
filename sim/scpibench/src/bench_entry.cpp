#include "scpibench/bench_entry.h"

#include <cctype>

namespace qvscpi {

bool is_emulator_entry(const nlohmann::json& e) {
    return e.is_object() && e.contains("emulator");
}

std::string read_emulator_entry(const nlohmann::json& e, std::size_t index, EmulatorEntry* entry) {
    const std::string where = "dmms[" + std::to_string(index) + "]";
    *entry = EmulatorEntry{};
    if (!e.at("emulator").is_string() || !model_from_name(e.at("emulator").get<std::string>(), &entry->model))
        return where + ".emulator: not 34401A, 34410A, 2000, 2010 or 2015";
    if (!e.contains("resource") || !e.at("resource").is_string())
        return where + ".resource: a resource text is needed";
    entry->resource = e.at("resource").get<std::string>();
    std::string r = entry->resource;
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (r.rfind("ASRL", 0) == 0)
        entry->serial = true;
    else if (r.rfind("TCPIP", 0) != 0 || r.find("::SOCKET") == std::string::npos)
        return where + ".resource: the bench offers TCPIP::host::port::SOCKET or ASRL<n>::INSTR";
    if (e.contains("time_scale")) {
        if (!e.at("time_scale").is_number() || e.at("time_scale").get<double>() < 0)
            return where + ".time_scale: a number from 0 up";
        entry->timeScale = e.at("time_scale").get<double>();
    }
    return {};
}

} // namespace qvscpi
