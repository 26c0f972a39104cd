/*
 * Finds the switch modules in the chassis, builds the module menu from them and maps the chosen
 * model onto the relay catalogue. Discovery opens each PXI resource just long enough to read its
 * identification and subunit size, then closes every session it opened. At start-up a hook runs
 * discovery and adds one menu item per module. Choosing an item stores model and resource in the
 * main panel for the init step. lookup_module and check_module_channels set the module-kind flags
 * that the relay tests read.
 */
#include "switch/find_modules.h"

#include <array>
#include <cstring>

#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

std::vector<FoundModule> discover_qvsw_modules(std::vector<std::string>* skipped) {
    std::vector<FoundModule> found;
    std::vector<int> handles;
    // Reasons are collected only when the caller passed a list.
    auto skip = [&](const std::string& why) {
        if (skipped != nullptr) skipped->push_back(why);
    };
    int count = 0;
    qvsw_findResources(&count);
    for (int i = 0; i < count; ++i) {
        char name[QVSW_RESOURCE_LEN] = "";
        // Resources whose name cannot be read, or that lack "PXI", are passed over without a note.
        if (qvsw_getResourceName(i, name, sizeof name) != 0) continue;
        std::string resource = name;
        if (resource.find("PXI") == std::string::npos) continue;
        if (resource.size() > MODULE_RESOURCE_MAX) {
            skip("resource name too long, module left out: " + resource);
            continue;
        }
        // Checked before opening, so no module past the 50th is ever opened.
        if (static_cast<int>(found.size()) == MAX_FOUND_MODULES) {
            skip("more than 50 modules, module left out: " + resource);
            continue;
        }
        int handle = 0;
        if (qvsw_init(resource.c_str(), 1, 1, &handle) != 0) continue; // not a module we can open
        // Each opened handle is kept for the closing loop, including modules skipped later for a
        // bad identification or label.
        handles.push_back(handle);
        char id[QVSW_CARD_ID_LEN] = "";
        qvsw_getCardId(handle, id);
        std::string model, serial;
        if (!parse_card_id(id, &model, &serial)) {
            skip("unreadable identification, module left out: " + resource);
            continue;
        }
        int type = 0, rows = 0, columns = 0;
        // The type and rows of subunit 1 go into the label; columns are read but not used.
        qvsw_getSubInfo(handle, 1, 1, &type, &rows, &columns);
        std::string label = module_label(model, type, rows, serial, resource);
        if (label.size() > MODULE_LABEL_MAX) {
            skip("menu text too long, module left out: " + resource);
            continue;
        }
        found.push_back({resource, label});
    }
    for (int handle : handles)
        qvsw_close(handle);
    return found;
}

int lookup_module(const char* selectedModel, int from) {
    // A miss must not leave the previous module's kind behind.
    isKORA = isMUX = isMATRIX = isTRIBUTARY = is992 = isRcard = isDUAL = 0;
    int entry = find_module_entry(selectedModel, from);
    // Entry 0 is the miss value of find_module_entry.
    if (entry == 0) return 0;
    const ModuleEntry& e = RLXmodules[entry];
    // isKORA comes from the description, the other three from the kind; isMUX, isDUAL and is992
    // stay 0 here.
    isKORA = std::strstr(e.description, "KORA") != nullptr;
    isMATRIX = std::strstr(e.kind, "Mtrx") != nullptr;
    isTRIBUTARY = std::strstr(e.kind, "Tributary") != nullptr;
    isRcard = std::strstr(e.kind, "Res") != nullptr;
    usedRLXmodule = entry;
    return entry;
}

int check_module_channels(const char* selectedModel, int entry) {
    // Worked: with MAX_X 16, a KM-996 code without the text "16" is passed over and the search
    // resumes from the next entry; a code containing it ends the loop.
    while (entry != 0 && std::strstr(RLXmodules[entry].code, "KM-996") != nullptr &&
           std::strstr(RLXmodules[entry].code, std::to_string(MAX_X).c_str()) == nullptr)
        entry = lookup_module(selectedModel, entry + 1);
    return entry;
}

unsigned int Find_QVSW_Modules() {
    UIpopup("detecting PXI modules...", 1);
    // A chassis the driver refuses (a bench file naming an unknown model) has no modules; say why.
    int count = 0;
    // The status of this first search is only reported; discovery runs its own search.
    if (int status = qvsw_findResources(&count); status != 0) {
        std::array<char, QVSW_MESSAGE_LEN> text{};
        qvsw_error_message(0, status, text.data());
        report_startup_fault(text.data());
    }
    std::vector<std::string> skipped;
    std::vector<FoundModule> found = discover_qvsw_modules(&skipped);
    for (const auto& line : skipped)
        ReturnMessage(line + "\n");
    if (!found.empty() && UI_MenuBarHandle > 0) {
        // Each item goes before the one added just before it: the menu lists the modules in
        // the reverse order of discovery.
        int before = -1;
        for (const auto& module : found) {
            int item = NewMenuItem(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_SWITCH_SUBMENU,
                                   module.label.c_str(), before, IVPMENU_SWRSC);
            if (item > 0) before = item;
        }
        // The placeholder item is removed only when modules were found and the menu exists.
        DiscardMenuItem(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_SWITCH_NONE);
    }
    UIpopup("", 0);
    return static_cast<unsigned int>(found.size());
}

void IVPMENU_SWRSC(int menuBar, int menuItem, void*, int) {
    std::string label;
    GetMenuBarAttribute(menuBar, menuItem, ATTR_LABEL_TEXT, &label);
    // The model is the label text up to the first space; select_module_variant may ask the
    // operator, through ConfirmPopup, which variant it is.
    std::string model = select_module_variant(label.substr(0, label.find(' ')),
                                              [](const std::string& title, const std::string& text) {
                                                  return ConfirmPopup(title.c_str(), text.c_str());
                                              });
    SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, model);
    SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, label_resource(label));
    // An open session is reset and closed so that the next init opens the new selection.
    if (qvsw_initialized) {
        qvsw_status = qvsw_reset(qvsw_handle);
        qvsw_status = qvsw_close(qvsw_handle);
        qvsw_initialized = 0;
    }
}
REGISTER_MENU_CALLBACK(IVPMENU_SWRSC);

namespace {
// Runs discovery at the STARTUP_FIND_MODULES point of start-up; the count it returns is dropped.
const StartupHookRegistration find_modules_at_startup{STARTUP_FIND_MODULES, "Find_QVSW_Modules",
                                                      [] { Find_QVSW_Modules(); }};
} // namespace
