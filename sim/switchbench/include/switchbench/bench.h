// The virtual chassis: switch modules with their self-test adapters, as seen from the DMM side.
//
// One chassis per process. It is loaded on first use from the environment variable QVRLX_BENCH
// (a bench file path, or "demo" for the built-in bench); the qvsw backend and the bench DMM
// plug-in both reach it through this library, so relays closed through qvsw are what a bench
// DMM measures.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qvbench {

// Returned by dmm_reading when no path joins the DMM terminals.
inline constexpr double kOpen = 1e99;

// Resistance in ohms between the terminals of DMM `dmmNumber` (its index in the bench file's
// "dmms" list; a DMM may name the module it is wired to with "module": resource, otherwise it is
// wired to the module under test: the module opened last through qvsw that is still open, or the
// first module of the chassis). kOpen when no path joins the terminals.
//
// This is the true resistance, like an ohmmeter in auto range would show it: the self-test
// adapters carry an identification resistor of 100 kOhm and more across the terminals, so an
// open path reads that resistor. A DMM model in its low range (about 200 to 300 ohm full scale,
// used for path measurements) must report anything above its full scale as over range (1e99);
// in its high range it reads the identification resistor.
double dmm_reading(int dmmNumber = 0);

// Makes sure a chassis is in place: the one already loaded (from QVRLX_BENCH at first use, or by
// load/load_text) stays untouched, with its sessions and relay states; otherwise the bench
// QVRLX_BENCH names is loaded. "" or the error.
std::string load_from_environment();
// Replaces the chassis: a bench file path, or "demo". Open sessions end. "" or the error text,
// which names the offending place ("modules[2].faults[0].row: 17 is outside 1..8").
std::string load(const std::string& pathOrDemo);
// Replaces the chassis from bench JSON text; `origin` names it in errors.
std::string load_text(const std::string& json, const std::string& origin = "bench");
// The last load error ("" when the chassis is good), and whether a chassis is loaded.
std::string error();
bool loaded();

// The bench file's "dmms" list as written (an empty array when absent).
nlohmann::json dmms();
// The bench file's "modules" count and the resource of module `index` (chassis order).
int module_count();
std::string module_resource(int index);

// The operator unplugging the self-test adapter from the module while leaving it on the DMM
// (the Form C identification check asks for this): detached, the DMM sees only the adapter's
// identification resistor. Unknown resources are ignored.
void set_adapter_attached(const std::string& resource, bool attached);

} // namespace qvbench
