// The Help menu (its Module List pages show the catalogue) and the batch choice of the module
// under test from the Select Switch Modules submenu.
#include "switch/module_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "exec/batch_mode.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "switch/module_list.h"
#include "ui/ui.h"

// ---- Help menu -----------------------------------------------------------------------------------

std::string module_list_page(int page) {
    const int last = RLXmodules[0].poles + 1;
    const int first = page == 1 ? 1 : 31;
    const int end = page == 1 ? std::min(30, last) : last;
    std::string text = fmt::format("{}\n\n", RLXmodules[0].description);
    for (int i = first; i <= end; ++i) {
        const auto& m = RLXmodules[i];
        text += fmt::sprintf("(%2i)%s%s%s%s", i, i < 10 ? "    " : "   ", m.adapter, "     ", m.code);
        if (SHOW_UNVERIFIED && !m.verified) text += " ***";
        text += "\n";
    }
    if (SHOW_UNVERIFIED) text += "\n\n  *** to be verified with hardware\n";
    text += page == 1 ? "\nPAGE 1 of 2" : "\nPAGE 2 of 2";
    return text;
}

void IVPMENU_ABOUT(int, int menuItem, void*, int) {
    switch (menuItem) {
    case RUV_MENU_HELP_DESCRIPTION: {
        std::string path = DataDirectory + HELP_PAGE;
        if (OpenDocumentInDefaultViewer(path.c_str()) != 0)
            MessagePopup("Description", fmt::format("cannot open {}", path).c_str());
        break;
    }
    case RUV_MENU_HELP_MODULELIST:
        module_list();
        MessagePopup("QV-RLX Module List", module_list_page(1).c_str());
        MessagePopup("QV-RLX Module List", module_list_page(2).c_str());
        break;
    case RUV_MENU_HELP_ABOUT: {
        std::string release;
        GetCtrlVal(UI_Handle, IVPUI_RELEASE, &release);
        std::string text =
            std::string(36, ' ') + release + "\n\n                             used driver QVSW 3.52.005";
        MessagePopup("  Quorvel Vuzuruziro Matrix & Muliplexer Test Tool", text.c_str());
        break;
    }
    default:
        break;
    }
}
REGISTER_MENU_CALLBACK(IVPMENU_ABOUT);

// ---- batch mode ----------------------------------------------------------------------------------

std::string select_module_by_text(const std::string& text) {
    std::vector<int> items;
    GetMenuItems(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_SWITCH_SUBMENU, &items);
    // The menu lists the modules in reverse order of discovery; the first discovered is last.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (*it == RUV_MENU_RESOURCES_SEL_SWITCH_NONE) continue;
        std::string label;
        GetMenuBarAttribute(UI_MenuBarHandle, *it, ATTR_LABEL_TEXT, &label);
        if (label.find(text) == std::string::npos) continue;
        ui_headless::PickMenuItem(UI_MenuBarHandle, *it);
        return {};
    }
    return fmt::format("--module {}: no discovered module matches", text);
}

static const BatchSelectorRegistration module_selector{"module", select_module_by_text};
