#include "switch/find_modules.h"

#include <array>
#include <cstring>

#include "exec/fault_map.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

namespace {

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

bool parse_card_id(const std::string& id, std::string* model, std::string* serial) {
    if (id.size() <= QVSW_MAKER_FIELD_LEN) return false;
    std::string rest = id.substr(QVSW_MAKER_FIELD_LEN);
    auto first = rest.find(','), last = rest.rfind(',');
    if (first == std::string::npos) return false;
    *model = rest.substr(0, first);
    *serial = first == last ? std::string() : rest.substr(first + 1, last - first - 1);
    return true;
}

std::string module_label(const std::string& model, int type, int rows, const std::string& serial,
                         const std::string& resource) {
    std::string label = model;
    if (type == QVSW_TYPE_MATRIX) label += "-x" + std::to_string(rows);
    return label + "   S/N:" + serial + "     " + resource;
}

std::vector<FoundModule> discover_qvsw_modules(std::vector<std::string>* skipped) {
    std::vector<FoundModule> found;
    std::vector<int> handles;
    auto skip = [&](const std::string& why) {
        if (skipped != nullptr) skipped->push_back(why);
    };
    int count = 0;
    qvsw_findResources(&count);
    for (int i = 0; i < count; ++i) {
        char name[QVSW_RESOURCE_LEN] = "";
        if (qvsw_getResourceName(i, name, sizeof name) != 0) continue;
        std::string resource = name;
        if (!contains(resource, "PXI")) continue;
        if (resource.size() > MODULE_RESOURCE_MAX) {
            skip("resource name too long, module left out: " + resource);
            continue;
        }
        if (static_cast<int>(found.size()) == MAX_FOUND_MODULES) {
            skip("more than 50 modules, module left out: " + resource);
            continue;
        }
        int handle = 0;
        if (qvsw_init(resource.c_str(), 1, 1, &handle) != 0) continue; // not a module we can open
        handles.push_back(handle);
        char id[QVSW_CARD_ID_LEN] = "";
        qvsw_getCardId(handle, id);
        std::string model, serial;
        if (!parse_card_id(id, &model, &serial)) {
            skip("unreadable identification, module left out: " + resource);
            continue;
        }
        int type = 0, rows = 0, columns = 0;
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

std::string select_module_variant(const std::string& model, const ConfirmFn& confirm) {
    std::string name = model;
    const std::string title = name + " selection";
    for (const char* family : {"KM-990", "KM-345", "KM-712", "KM-996"}) {
        if (!contains(name, family)) continue;
        if (confirm(title, "is module an A version?") == 1) {
            auto at = name.find(family) + std::strlen(family);
            name.insert(at, "A");
        }
        break;
    }
    if (contains(name, "KM-621-1")) {
        if (confirm(title, "is module a 10 banks, 8 ch, 2 pole (10/8/2) version?") == 1)
            name += "-10/8/2";
        else if (confirm(title, "is module a 20 banks, 4 ch, 2 pole (20/4/2) version?") == 1)
            name += "-20/4/2";
        else
            name.clear();
    }
    return name;
}

std::string label_resource(const std::string& label) {
    // The resource follows the serial number; a serial number holding a P, X or I must not cut
    // it short, so the search starts after the "S/N:" field when the item text has one.
    std::size_t start = 0;
    if (auto sn = label.find("S/N:"); sn != std::string::npos) {
        auto gap = label.find("     ", sn);
        start = gap == std::string::npos ? sn : gap;
    }
    auto at = label.find_first_of("PXI", start);
    return at == std::string::npos ? std::string() : label.substr(at);
}

std::string identification_short_code(const std::string& selectedModel) {
    // First three dash-separated fields.
    std::string code;
    int dashes = 0;
    for (char c : selectedModel) {
        if (c == '-' && ++dashes == 3) break;
        code += c;
    }
    // The card reports the same identification for a model and its A version, except the
    // KM-247A family, which reports its A.
    if (code.rfind("KM-247A", 0) != 0)
        if (auto a = code.find('A', 3); a != std::string::npos) code.erase(a, 1);
    return code;
}

bool identification_matches(const std::string& cardId, const std::string& selectedModel) {
    std::string code = identification_short_code(selectedModel);
    return !code.empty() && cardId.find(code) != std::string::npos;
}

int lookup_module(const char* selectedModel, int from) {
    // A miss must not leave the previous module's kind behind.
    isKORA = isMUX = isMATRIX = isTRIBUTARY = is992 = isRcard = isDUAL = 0;
    int entry = find_module_entry(selectedModel, from);
    if (entry == 0) return 0;
    const ModuleEntry& e = RLXmodules[entry];
    isKORA = std::strstr(e.description, "KORA") != nullptr;
    isMATRIX = std::strstr(e.kind, "Mtrx") != nullptr;
    isTRIBUTARY = std::strstr(e.kind, "Tributary") != nullptr;
    isRcard = std::strstr(e.kind, "Res") != nullptr;
    usedRLXmodule = entry;
    return entry;
}

int check_module_channels(const char* selectedModel, int entry) {
    while (entry != 0 && std::strstr(RLXmodules[entry].code, "KM-996") != nullptr &&
           std::strstr(RLXmodules[entry].code, std::to_string(MAX_X).c_str()) == nullptr)
        entry = lookup_module(selectedModel, entry + 1);
    return entry;
}

unsigned int Find_QVSW_Modules() {
    UIpopup("detecting PXI modules...", 1);
    // A chassis the driver refuses (a bench file naming an unknown model) has no modules; say why.
    int count = 0;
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
        DiscardMenuItem(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_SWITCH_NONE);
    }
    UIpopup("", 0);
    return static_cast<unsigned int>(found.size());
}

void IVPMENU_SWRSC(int menuBar, int menuItem, void*, int) {
    std::string label;
    GetMenuBarAttribute(menuBar, menuItem, ATTR_LABEL_TEXT, &label);
    std::string model = select_module_variant(label.substr(0, label.find(' ')),
                                              [](const std::string& title, const std::string& text) {
                                                  return ConfirmPopup(title.c_str(), text.c_str());
                                              });
    SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, model);
    SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, label_resource(label));
    if (qvsw_initialized) {
        qvsw_status = qvsw_reset(qvsw_handle);
        qvsw_status = qvsw_close(qvsw_handle);
        qvsw_initialized = 0;
    }
    fault_map_forget(); // the map kept belongs to the module chosen before
}
REGISTER_MENU_CALLBACK(IVPMENU_SWRSC);

namespace {
const StartupHookRegistration find_modules_at_startup{STARTUP_FIND_MODULES, "Find_QVSW_Modules",
                                                      [] { Find_QVSW_Modules(); }};
} // namespace
