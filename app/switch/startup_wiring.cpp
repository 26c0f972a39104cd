// What start-up and exit call in the switch module model: the module catalogue (and the
// parameter panel's offsets from it), and closing the switch driver session at exit.
// Module discovery (Find_QVSW_Modules) and the custom DMM probe (Find_DMM_custom) register
// themselves beside their definitions, with STARTUP_FIND_MODULES and STARTUP_FIND_DMM_CUSTOM.
#include <string>

#include "exec/param_setup.h"
#include "exec/ruv_eng.h"
#include "switch/find_modules.h"
#include "switch/module_list.h"

namespace {

std::optional<std::array<double, 4>> catalogue_offsets(std::string_view module) {
    const int entry = find_module_entry(std::string(module).c_str());
    if (entry < 1 || entry > RLX_LAST_MODULE) return std::nullopt;
    const auto& values = RLXmodules[entry].contactValues;
    return std::array<double, 4>{values[0], values[1], values[2], values[3]};
}

void close_switch_session() {
    if (!qvsw_initialized) return;
    qvsw_close(qvsw_handle);
    qvsw_initialized = 0;
}

const StartupHookRegistration catalogue_hook(STARTUP_MODULE_LIST, "module_list", module_list);
const FinishHookRegistration close_hook("qvsw_close", close_switch_session);
const bool offsets_wired = [] {
    set_module_offset_finder(catalogue_offsets);
    return true;
}();

} // namespace
