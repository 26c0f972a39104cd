/*
 * Loads a user plug-in shared library with dlopen, resolves its four exports into the one
 * file-wide CustomDmmLibrary, and forwards init, read, range and close to it. load_plugin reloads
 * whenever custom_dmm_library_path() changes, unloading the old handle first, and the read and
 * range wrappers load lazily if init never ran. Find_DMM_custom runs as a registered start-up hook
 * and adds the menu item only when the file exists. test_customDMMdll reads in the current, high
 * and low ranges and reports each status and value.
 */
#include "dmm/test_customDMMdll.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>
#include <fmt/format.h>
#include <fmt/printf.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

namespace {

// All slots stay null until a load succeeds; path is kept so a changed library path can be
// detected.
struct CustomDmmLibrary {
    void* handle = nullptr;
    std::string path;
    CustomDmmInit init = nullptr;
    CustomDmmRead read = nullptr;
    CustomDmmRange range = nullptr;
    CustomDmmClose close = nullptr;
};

CustomDmmLibrary plugin;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Loads the plug-in if it is not loaded from the current path yet. Returns "" or the reason,
// naming the file and, for a missing export, the symbol.
std::string load_plugin() {
    std::string path = custom_dmm_library_path();
    // Same path already loaded: nothing to do. A changed QVRLX_CUSTOM_DMM unloads and loads again.
    if (plugin.handle && plugin.path == path) return {};
    // Unloading comes before any check, so every failed load below leaves plugin empty with a null
    // handle.
    unload_custom_dmm();
    // Without a leading slash, dlopen would search its library path or the working directory.
    if (path.empty() || path.front() != '/')
        return fmt::format("customDMM: QVRLX_CUSTOM_DMM must be an absolute path, not \"{}\"", path);
    // RTLD_NOW makes unresolved dependencies fail here rather than at a later call; RTLD_LOCAL
    // keeps the plug-in's symbols out of later lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return fmt::format("customDMM: cannot load {}\n{}", path, why ? why : "");
    }
    // Exports are filled into a local copy, and plugin is assigned only after all four resolve, so
    // it never holds a handle with null slots.
    CustomDmmLibrary lib{handle, path};
    const std::array<std::pair<const char*, void**>, 4> exports{{
        {"init_DMM_custom", reinterpret_cast<void**>(&lib.init)},
        {"read_DMM_custom", reinterpret_cast<void**>(&lib.read)},
        {"setrange_DMM_custom", reinterpret_cast<void**>(&lib.range)},
        {"close_DMM_custom", reinterpret_cast<void**>(&lib.close)},
    }};
    for (const auto& [symbol, slot] : exports) {
        *slot = dlsym(handle, symbol);
        // A missing symbol closes the handle so the failed library stays unloaded.
        if (!*slot) {
            dlclose(handle);
            return fmt::format("customDMM: {} does not export {}", path, symbol);
        }
    }
    plugin = lib;
    return {};
}

} // namespace

// A non-empty QVRLX_CUSTOM_DMM wins; otherwise a non-empty QVRLX_BENCH picks the bench library in
// library_directory(), else CUSTOM_DMM_LIBRARY there.
std::string custom_dmm_library_path() {
    if (std::string chosen = env("QVRLX_CUSTOM_DMM"); !chosen.empty()) return chosen;
    std::string dir = library_directory();
    if (dir.empty()) return {};
    return dir + "/" + (env("QVRLX_BENCH").empty() ? CUSTOM_DMM_LIBRARY : BENCH_DMM_LIBRARY);
}

void unload_custom_dmm() {
    if (plugin.handle) dlclose(plugin.handle);
    plugin = {};
}

int call_init_DMM_custom() {
    if (dmm_init_banner("\nCustom DMM\n")) return 1;
    if (std::string why = load_plugin(); !why.empty()) {
        MessagePopup("Init DMM Error", why.c_str());
        ReturnMessage(fmt::format("Init DMM Error\n{}\n", why).c_str());
        return 2;
    }
    std::array<char, 100> id{};
    int session = 0;
    // The plug-in reports readiness with 0; any other value fails the init with a popup.
    if (plugin.init(DMM_resource, id.data(), &session) != 0) {
        MessagePopup("Init DMM Error", "Initialization");
        ReturnMessage("Init DMM Error\n");
        return 2;
    }
    id.back() = '\0'; // a plug-in that fills all 100 characters gets no terminator of its own
    // Later reads, range changes and the close pass this session number back to the plug-in.
    nDmm = session;
    ReturnMessage("\n");
    ReturnMessage(id.data());
    ReturnMessage("...done\n");
    dmm_initialized = 1;
    return 1;
}

int call_read_DMM_custom(int dmm, double* value) {
    // The load is tried only when nothing is loaded, so a failed load returns the read error
    // before plugin.read is called.
    if (!plugin.handle && !load_plugin().empty()) return dmm_read_error();
    double reading = 0.0;
    if (plugin.read(dmm, &reading) != 0) return dmm_read_error();
    // A reading that is not a number would pass any limit it is compared with; it is a failed
    // read. Infinity is over range. Negative readings are left to the path measurement.
    if (std::isnan(reading)) {
        ReturnMessage("\ncustomDMM: the reading is not a number\n");
        return dmm_read_error();
    }
    *value = std::isinf(reading) && reading > 0 ? DMM_OVERRANGE : reading;
    return 1;
}

int setrange_DMM_custom(int dmm, int code) {
    if (std::string why = load_plugin(); !why.empty()) {
        ReturnMessage(fmt::format("\n{}\n", why).c_str());
        return 2;
    }
    return plugin.range(dmm, code);
}

int call_close_DMM_custom(int dmm) {
    // With no library loaded, the close counts as a close error; the library stays loaded after a
    // successful close.
    if (!plugin.handle || plugin.close(dmm) != 0) {
        MessagePopup("DMM Error", "Close Error");
        ReturnMessage("DMM Close Error\n");
        return 2;
    }
    return 1;
}

// Constructed during static initialisation, so the hook is registered before start-up runs.
static const StartupHookRegistration find_dmm_custom_hook{STARTUP_FIND_DMM_CUSTOM, "Find_DMM_custom",
                                                          Find_DMM_custom};

void Find_DMM_custom() {
    // Every start-up loads a fresh menu bar: an item id of the previous one means nothing now.
    CUSTOM_DMM_MENU_ITEM = 0;
    std::error_code ec;
    std::string path = custom_dmm_library_path();
    // The error_code overload treats an unreadable path as missing instead of throwing.
    if (path.empty() || !std::filesystem::exists(path, ec)) return;
    add_custom_dmm_menu_item();
}

int test_customDMMdll() {
    // Returns the read status so the final read's status can become the step's result.
    auto read_and_show = [](const char* format) {
        double value = 0.0;
        int status = read_DMM(nDmm, &value);
        ReturnMessage(fmt::sprintf(format, status, value).c_str());
        return status;
    };
    begin_border("test_customDMMdll");
    read_and_show("\nread_DMM   ret:%i     lpfValue:%f");
    // Code 1 selects high/auto range and 0 low; the return value of each range call is not
    // checked.
    setrange_DMM_custom(nDmm, 1);
    ReturnMessage("\nset high range");
    read_and_show("\nread_DMM   ret:%i     lpfValue:%f");
    setrange_DMM_custom(nDmm, 0);
    ReturnMessage("\nset low range");
    int status = read_and_show("\nread_DMM   ret:%i     lpfValue:%f \n");
    end_border("test_customDMMdll");
    return status;
}
REGISTER_STEP(test_customDMMdll);
