// Reading the "dmms" list of a bench file.
#include "bench_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <qvclock/clock.h>

namespace tvxsim {

using nlohmann::json;

// Accepts an integer JSON number, or a text read by std::stoll with base 0, so "4660", "0x1234"
// (also 4660) and a leading-zero octal text all work. A text with anything left over, such as
// "12ab", fails the used == size check. A text that is not a number or is out of range throws and
// falls through to the error, as does a JSON float such as 3.5.
bool benchNumber(const json& j, const char* key, long long& out, std::string& error) {
    if (!j.contains(key)) return true;
    const json& v = j.at(key);
    if (v.is_number_integer()) {
        out = v.get<long long>();
        return true;
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        try {
            std::size_t used = 0;
            out = std::stoll(s, &used, 0);
            if (used == s.size()) return true;
        } catch (const std::exception&) {
        }
    }
    error = std::string("\"") + key + "\" is not a number";
    return false;
}

bool readBenchFaults(const json& entry, const std::function<bool(const std::string&)>& apply,
                     std::string& error) {
    if (!entry.contains("faults")) return true;
    if (!entry.at("faults").is_array()) return error = "\"faults\" is not a list", false;
    for (const auto& f : entry.at("faults")) {
        // A list element that is not a string is handed to apply as an empty name, so the error
        // then quotes an empty fault name.
        const std::string n = f.is_string() ? f.get<std::string>() : "";
        if (!apply(n)) return error = "unknown fault \"" + n + "\"", false;
    }
    return true;
}

bool readBenchDmms(const std::string& text, const std::function<bool(const std::string&)>& ourFamily,
                   const std::function<bool(const json&, int, std::string&)>& read, std::string& error) {
    // Parsing with exceptions off turns malformed text into a discarded value instead of throwing.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return error = "not a JSON object", false;
    if (!doc.contains("dmms")) return true;
    if (!doc.at("dmms").is_array()) return error = "\"dmms\" is not a list", false;
    // index counts every entry, those of other families included, so the index handed to read is
    // the place in the whole list.
    int index = 0;
    for (const auto& e : doc.at("dmms")) {
        const std::string entry = "dmms entry " + std::to_string(index + 1);
        if (!e.is_object()) return error = entry + " is not an object", false;
        const std::string family =
            e.contains("family") && e.at("family").is_string() ? e.at("family").get<std::string>() : "";
        // The reason read gives is prefixed with the entry's 1-based label, for example "dmms
        // entry 3: ".
        if (ourFamily(family) && !read(e, index, error)) return error = entry + ": " + error, false;
        ++index;
    }
    return true;
}

bool readBenchFile(const std::string& bench, std::string& text, std::string& error) {
    std::ifstream in(bench);
    if (!in) return error = "cannot open bench file " + bench, false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string benchToday() {
    const std::tm now = qvclock::LocalTime();
    char date[48];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900 for the MM/DD/YYYY text.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.tm_mon + 1, now.tm_mday, now.tm_year + 1900);
    return date;
}

} // namespace tvxsim
