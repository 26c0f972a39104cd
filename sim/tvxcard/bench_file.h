// Reading the "dmms" list of a bench file: what every DMM card family of the bench reads alike.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tvxsim {

// A number given as a JSON number or as a decimal/"0x" text. An absent key leaves out as it is;
// false with a reason on anything else.
bool benchNumber(const nlohmann::json& j, const char* key, long long& out, std::string& error);

// The entry's "faults" list: each name goes to apply, which answers false for a name it does not
// know. False with a reason on a bad list or an unknown name.
bool readBenchFaults(const nlohmann::json& entry, const std::function<bool(const std::string&)>& apply,
                     std::string& error);

// Reads each entry of the text's "dmms" list whose "family" ourFamily accepts, with the entry's
// place in the whole list (from 0). A bench without "dmms" has no cards. False with a reason
// (naming the entry) on a text that is not a bench, an entry that is not an object, or when read
// fails.
bool readBenchDmms(const std::string& text, const std::function<bool(const std::string&)>& ourFamily,
                   const std::function<bool(const nlohmann::json&, int, std::string&)>& read,
                   std::string& error);

// The whole text of a bench file; false with a reason when it cannot be read.
bool readBenchFile(const std::string& bench, std::string& text, std::string& error);

// Today's date as a calibration record gives it: MM/DD/YYYY.
std::string benchToday();

} // namespace tvxsim
