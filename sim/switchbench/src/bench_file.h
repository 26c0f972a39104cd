// The bench file: the modules in the chassis with their faults, and the DMMs present.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "module.h"

namespace qvbench {

inline constexpr int kMaxModules = 50; // slots of a chassis
inline constexpr int kMaxResourceLength = 63;

struct Chassis {
    std::vector<std::unique_ptr<Module>> modules;
    nlohmann::json dmms = nlohmann::json::array();
};

// Builds the chassis from bench JSON text. Returns "" or the error, naming the offending place
// ("modules[2].faults[0].row: 17 is outside 1..8").
std::string parse_bench(const std::string& text, Chassis* chassis);

// The built-in bench ("--bench demo").
const char* demo_bench_text();

} // namespace qvbench
