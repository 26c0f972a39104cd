// Up to five relays of an uncommitted or Form C module, chosen on the relay selection panel.
#include <array>
#include <cstring>

#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/operator_verdict.h"
#include "relay/relay_common.h"
#include "relay/scan_uncommitted.h"
#include "relay/selectAorB.h"
#include "ui/ui.h"

namespace {

// The relay-number controls in the order their relays are tested.
constexpr std::array<int, 5> kRelayControls{POPUP2_PNL_K_1, POPUP2_PNL_K_2, POPUP2_PNL_K_3, POPUP2_PNL_K_4,
                                            POPUP2_PNL_K_5};
constexpr int kSelectionSlot = 2;

std::array<int, 5> chosen_relays() {
    std::array<int, 5> relays{};
    for (std::size_t i = 0; i < relays.size(); ++i)
        GetCtrlVal(UI_Popup2_Handle, kRelayControls[i], &relays[i]);
    return relays;
}

// Why the numbers cannot be tested, or nullptr. 0 marks an unused control.
const char* refusal(const std::array<int, 5>& relays) {
    for (std::size_t i = 0; i < relays.size(); ++i) {
        if (relays[i] < 0 || relays[i] > MAX_X) return "relay number exceeds maximum";
        for (std::size_t j = i + 1; j < relays.size(); ++j)
            if (relays[i] != 0 && relays[i] == relays[j])
                return "one or more identical relay numbers selected";
    }
    return nullptr;
}

// Shows the panel until OK with numbers that can be tested; false on Cancel, STOP or when
// nobody can answer.
bool ask_relays(std::array<int, 5>* relays) {
    for (;;) {
        QUITPOP2 = CANCELPOP2 = 0;
        DisplayPanel(UI_Popup2_Handle);
        const bool answered = relay_wait_for([] { return QUITPOP2 || CANCELPOP2; });
        if (!answered) HidePanel(UI_Popup2_Handle);
        if (!answered || CANCELPOP2 || !QUITPOP2) return false;
        *relays = chosen_relays();
        const char* why = refusal(*relays);
        if (!why) return true;
        relay_popup("error in data entry", why);
    }
}

} // namespace

int scan_single_uncommitted() {
    if (!relay_initialized()) return RES_ABORT;
    disp_mode = 0;
    if (isMUX || isKORA || isMATRIX) {
        relay_error_call("uncommitted relay");
        return RES_ABORT;
    }
    if (relay_ask_for_adapter()) {
        const int adapter = selectAorB(0, 0);
        if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    }
    // An unreadable state file leaves the panel as it is.
    RecallPanelState(UI_Popup2_Handle, ruv_state_file().c_str(), kSelectionSlot);
    std::array<int, 5> relays{};
    if (!ask_relays(&relays)) return RES_ABORT;
    SavePanelState(UI_Popup2_Handle, ruv_state_file().c_str(), kSelectionSlot);

    const bool formC = std::strcmp(relay_module_entry().kind, "FormC") == 0;
    int verdict = 1;
    for (int n : relays) {
        if (n == 0) continue;
        const int r = formC ? uncommitted_FormC_test(n, n) : uncommitted_contact_test(n, n);
        // An aborted or cancelled relay ends the step as such, not as a pass.
        if (r == RES_ABORT || r == RES_CANCEL) return r;
        verdict &= r;
    }
    return pass_fail & verdict;
}

REGISTER_STEP(scan_single_uncommitted);
