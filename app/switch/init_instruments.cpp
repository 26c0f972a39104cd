/*
 * Brings up the DMM and the switch module for a test run. The DMM is initialised first unless it
 * is disabled. Then either the simulated module is set up with fixed sizes, or the module named in
 * the main panel is opened, identified, found in the catalogue and has its sizes read and checked.
 * A failure at any module step shows a popup and closes the session again. On success the panel,
 * pole set AorB and parameters are set up and the relay grid is initialised.
 */
#include "switch/init_instruments.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "dmm/all_dmm_functions.h"
#include "exec/fault_map.h"
#include "exec/param_setup.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "qvsw/qvsw.h"
#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

// Set to 1 by each init_instruments call.
int SST = 0;

namespace {

// These values match the step results: 1 passed, 2 failed, 0 nothing chosen.
constexpr int MODULE_READY = 1;
constexpr int MODULE_FAILED = 2;
constexpr int NO_MODULE_CHOSEN = 0;

void show_module_in_panel(int dcs, int kora, int koraDimmed) {
    SetCtrlVal(UI_Handle, IVPUI_SEL_DC, dcs);
    SetCtrlVal(UI_Handle, IVPUI_IS_KORA, kora);
    SetCtrlAttribute(UI_Handle, IVPUI_IS_KORA, ATTR_DIMMED, koraDimmed);
    SetCtrlAttribute(UI_Handle, IVPUI_POLE, ATTR_DIMMED, 0);
    SetCtrlVal(UI_Handle, IVPUI_POLE, RLXmodules[usedRLXmodule].poles);
}

// The simulated DMM stands in for a module too: the catalogue's simulation entry, fixed sizes,
// and no switch driver call at all.
int init_simulation_module() {
    ReturnMessage("\nSIMULATION selected\n");
    // Fixed sizes: 8 rows, 22 columns, 3 daughtercards.
    MAX_Y = 8;
    MAX_X = 22;
    MAX_DC = 3;
    isKORA = 1;
    usedRLXmodule = usedRLXsimulation_module;
    show_module_in_panel(MAX_DC, 1, 0);
    setParameterValues();
    ReturnMessage(fmt::sprintf("simulates the use of %s X=%i by Y=%i DC=%i\n", RLXmodules[usedRLXmodule].code,
                               MAX_X, MAX_Y, MAX_DC));
    ReturnMessage("...done\n");
    return MODULE_READY;
}

std::string driver_message(int status) {
    std::array<char, 256> text{};
    // Fetches the driver's text for status on the current session.
    qvsw_error_message(qvsw_handle, status, text.data());
    return text.data();
}

// A module that cannot be used: the popup, and its session closed again.
void fail_module(const char* title, const std::string& text) {
    MessagePopup(title, text.c_str());
    // Closes the session, so this is only called after qvsw_init succeeded.
    qvsw_status = qvsw_close(qvsw_handle);
    qvsw_initialized = 0;
}

// Copies at most N-1 characters and always terminates, e.g. N 8 and "PXI0::11::INSTR" keep
// "PXI0::1".
template <std::size_t N> void copy_text(char (&to)[N], const std::string& from) {
    std::size_t n = std::min(from.size(), N - 1);
    from.copy(to, n);
    to[n] = '\0';
}

std::string ctrl_text(int control) {
    std::string text;
    GetCtrlVal(UI_Handle, control, &text);
    return text;
}

int init_switch_module() {
    ReturnMessage("\ninit QVSW cards...");
    const std::string resource = ctrl_text(IVPUI_RSC_KORA);
    copy_text(KORA_resource, resource);
    // "none" anywhere in the resource text means no module was chosen; init_instruments then
    // returns the DMM status alone.
    if (resource.find("none") != std::string::npos) {
        ReturnMessage("...no cards selected, abort init\n");
        return NO_MODULE_CHOSEN;
    }
    // No session was opened, so nothing is closed on this path.
    if (int status = qvsw_init(KORA_resource, 1, 1, &qvsw_handle); status != 0) {
        // Also the module that was discovered at start-up but is gone now.
        ReturnMessage("\n");
        std::string text = driver_message(status);
        MessagePopup("init QVSW", text.c_str());
        ReturnMessage(text);
        return MODULE_FAILED;
    }
    qvsw_status = qvsw_getCardId(qvsw_handle, qvsw_card_ID);
    ReturnMessage(fmt::sprintf("\n%s\n", qvsw_card_ID));

    copy_text(KORA_type, ctrl_text(IVPUI_SEL_KORA));
    // The identification read back must match the model chosen in the panel.
    if (!identification_matches(qvsw_card_ID, KORA_type)) {
        fail_module("init QVSW",
                    "the selected module does not match the physical hardware,\nplease re-select the "
                    "switch module resource appropriately!");
        return MODULE_FAILED;
    }
    std::string subunits, koraLine;
    // Tries catalogue entries for the model until one passes the KM-996 channel check, reading the
    // sizes again for each entry before checking it.
    for (int entry = lookup_module(KORA_type, 1);;) {
        if (entry == 0) {
            fail_module(
                "Init Switch Module Error",
                fmt::sprintf("selected module %s not implemented\n\nplease contact Quorvel Vuzuruziro for "
                             "implemenation",
                             KORA_type));
            return MODULE_FAILED;
        }
        SetCtrlAttribute(UI_Handle, IVPUI_IS_KORA, ATTR_DIMMED, !isKORA);
        subunits.clear();
        koraLine.clear();
        if (int status = read_module_sizes(qvsw_handle, &subunits, &koraLine); status != 0) {
            fail_module("init QVSW", driver_message(status));
            ReturnMessage(driver_message(status));
            return MODULE_FAILED;
        }
        // One model text names both channel counts of the KM-996A family; the count tells them apart.
        int next = check_module_channels(KORA_type, entry);
        if (next == entry) break;
        // A zero next ends in the not-implemented popup at the top of the loop.
        entry = next ? lookup_module(KORA_type, next) : 0;
    }
    ReturnMessage(subunits);
    if (isKORA) ReturnMessage(koraLine);
    // An empty text means the sizes are within the grid limits; any other text is the reason
    // shown.
    if (std::string why = matrix_limits_error(); !why.empty()) {
        fail_module("Init Switch Module Error", why);
        return MODULE_FAILED;
    }
    SetCtrlVal(UI_Handle, IVPUI_IS_KORA, isKORA);
    SetCtrlAttribute(UI_Handle, IVPUI_POLE, ATTR_DIMMED, 0);
    SetCtrlVal(UI_Handle, IVPUI_POLE, RLXmodules[usedRLXmodule].poles);
    // Pole count to index: 1 pole gives AorB 0 and 2 poles give 1, selecting the column of
    // MIN_RUNCOM and the other per-pole tables.
    AorB = RLXmodules[usedRLXmodule].poles - 1;
    IVPMENU_ParamSetup(UI_MenuBarHandle, 0, nullptr, UI_Handle);
    setParameterValues();
    ReturnMessage("...done\n");
    // Set last, so only a fully checked module counts as open.
    qvsw_initialized = 1;
    return MODULE_READY;
}

} // namespace

int init_instruments() {
    module_list();
    SST = 1;
    fault_map_forget();
    begin_border("Init Instruments");
    disp_mode = 0;
    isKORA = 0;
    defaultSUB = 1;

    ReturnMessage("init DMM...");
    int dmmStatus = 1;
    // With selectedDMM 0 and RADIVUD set, the DMM is skipped and counts as passed (1).
    if (selectedDMM == 0 && RADIVUD)
        ReturnMessage("...ignored");
    else
        dmmStatus = init_DMM();

    // The simulated DMM takes the simulated module; every other DMM kind opens the real one.
    int moduleStatus = selectedDMM == DMM_KIND_SIMULATE ? init_simulation_module() : init_switch_module();
    if (moduleStatus == NO_MODULE_CHOSEN) return dmmStatus;
    // A failed module gives 2 whatever the DMM status.
    if (moduleStatus == MODULE_FAILED) return 2;

    init_matrix();
    end_border("Init Instruments");
    // Worked: a DMM status of 2 gives 2; otherwise it is ANDed with MODULE_READY (1), so 1 stays 1
    // and 0 stays 0.
    return dmmStatus == 2 ? 2 : dmmStatus & moduleStatus;
}
REGISTER_STEP(init_instruments);
