// The bench file: the modules in the chassis with their faults, and the DMMs present.
//
//   {"modules": [{"resource": "PXI0::10::INSTR", "model": "KM-247-2-x8",
//                 "serial": "472001", "revision": "2.1",          (optional)
//                 "daughter_cards": 3,                            (KORA only, 1..32; default 2)
//                 "isolation_ohms": 63.5 | [63.5, 47.2],          (KORA only: the adapter's isolation-
//                                                                  path resistors per bus as built,
//                                                                  within 1 % of their nominal value)
//                 "subunits": [{"rows": 8, "columns": 66}],       (optional; one per sub-unit,
//                                                                  sizes only, types as the model)
//                 "faults": [{"kind": "welded" | "open" | "high", "ohms": 5 (high only),
//                             place: "subunit" + "row" + "column"  (crosspoint, module-wide column)
//                                  | "subunit" + "channel"         (channel relay / resistor)
//                                  | "daughter_card" + "row"}]}],  (isolation relay; on the dual-bus
//                                                                   and KM-992 models rows past the
//                                                                   card's own are the second bus)
//                            resistor cards also: "drift" | "refuses" + "ohms", "no_accuracy"
//                            (resistor_card.h)
//    "dmms": [...]}                                                (kept as written for the DMM side)
//
// At most 50 modules, resources of 1 to 63 characters and each used once; unknown keys are errors.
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
