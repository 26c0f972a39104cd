/*
 * Checks one element of the bench's "dmms" list and fills an EmulatorEntry from it, returning an
 * error text that names the offending key, or empty text on success. read_emulator_entry resets
 * the entry, checks the model name and the resource, then reads the optional time scale and fault
 * in that order. The resource decides the link: an ASRL prefix means serial, TCPIP with ::SOCKET
 * means a raw socket, and anything else must pass lan_device as VXI-11 or HiSLIP. read_fault
 * writes the fault kind and its optional numbers straight into the same entry.
 */
#include "scpibench/bench_entry.h"

#include <cctype>

namespace qvscpi {

namespace {

// "fault": {"kind": "flood", "ms": 300000, "after": 3}: the instrument misbehaves from its
// fourth reply on (a program's tests of what the operator then sees).
std::string read_fault(const nlohmann::json& f, const std::string& where, EmulatorEntry* entry) {
    // These are the kind names a configuration may use. ProtocolError has no name here, so a fault
    // read from the file is never that kind.
    static const std::pair<const char*, Fault> kinds[] = {
        {"no_answer", Fault::NoAnswer},
        {"late_answer", Fault::LateAnswer},
        {"cut", Fault::Cut},
        {"garbage", Fault::Garbage},
        {"split", Fault::Split},
        {"nul", Fault::Nul},
        {"flood", Fault::Flood},
    };
    if (!f.is_object() || !f.contains("kind") || !f.at("kind").is_string())
        return where + ": {\"kind\": ..., \"ms\": ..., \"after\": ...} is needed";
    const std::string kind = f.at("kind").get<std::string>();
    // The fault is reset to None first so that a kind matching no name is caught by the check
    // below.
    entry->fault = Fault::None;
    for (const auto& [name, fault] : kinds)
        if (kind == name) entry->fault = fault;
    if (entry->fault == Fault::None)
        return where + ".kind: not no_answer, late_answer, cut, garbage, split, nul or flood";
    // Both keys are optional, and an absent one keeps the default from the freshly reset entry.
    // Each value is range-checked as a 64-bit number before it is narrowed, so get<int> cannot
    // overflow. The example above gives faultMs 300000 and faultAfter 3.
    for (const auto& [key, value] :
         {std::pair{"ms", &entry->faultMs}, std::pair{"after", &entry->faultAfter}}) {
        if (!f.contains(key)) continue;
        const auto& n = f.at(key);
        if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > 86400000)
            return where + "." + key + ": a whole number from 0 to 86400000";
        *value = n.get<int>();
    }
    // Empty text means success, the same convention read_emulator_entry uses.
    return {};
}

// TCPIP[n]::host::instN::INSTR or TCPIP[n]::host::hislipN::INSTR: sets the link and device name.
bool lan_device(EmulatorEntry* entry) {
    // The work is done on a lower-cased copy, so the device name stored below is lower case as
    // well.
    std::string r = entry->resource;
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = r.find("::");
    // The second "::" ends the host part, and the device name lies between it and the trailing
    // "::instr".
    const auto second = first == std::string::npos ? first : r.find("::", first + 2);
    if (r.rfind("tcpip", 0) != 0 || second == std::string::npos || r.size() < 7 ||
        r.compare(r.size() - 7, 7, "::instr") != 0)
        return false;
    // Example: "tcpip0::host::inst0::instr" is 26 long, with first at 6 and second at 12, so
    // substr(14, 26 - 7 - 14) gives "inst0".
    const std::string device = r.substr(second + 2, r.size() - 7 - second - 2);
    auto numbered = [&](const char* prefix) {
        const std::string p = prefix;
        // The prefix must be followed by at least one digit and by nothing but digits, so "inst"
        // and "inst0a" are refused.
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

// Elements without an "emulator" key are skipped by the caller.
bool is_emulator_entry(const nlohmann::json& e) {
    return e.is_object() && e.contains("emulator");
}

// This must only be called when is_emulator_entry(e) holds, because at("emulator") throws if the
// key is missing.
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
    // The prefix tests run on an upper-cased copy while the resource is stored as written. The
    // ::SOCKET test comes before lan_device, so a socket resource never reaches the INSTR parsing.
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
    // A scale of 0 makes measuring time vanish, because sleep_s skips values that are not
    // positive.
    if (e.contains("time_scale")) {
        if (!e.at("time_scale").is_number() || e.at("time_scale").get<double>() < 0)
            return where + ".time_scale: a number from 0 up";
        entry->timeScale = e.at("time_scale").get<double>();
    }
    // The fault is read last, and its error text becomes the entry's error.
    if (e.contains("fault")) return read_fault(e.at("fault"), where + ".fault", entry);
    return {};
}

} // namespace qvscpi
