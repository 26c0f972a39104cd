/*
 * Menu and popup callbacks plus a status helper. The empty resource menu item blanks the module
 * resource and selection fields. The two popup commit handlers hide their panel and raise the quit
 * or cancel flag of their pair, which a waiting step polls. RET_ERR turns a nonzero switch driver
 * status into a results window message and returns the status unchanged.
 */
#include "exec/resources_menu.h"

#include <array>
#include <string>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/shared_state.h"
#include "exec/step_registry.h"
#include "qvsw/qvsw.h"
#include "ui/ui.h"

int QUITPOP1 = 0, CANCELPOP1 = 0, QUITPOP2 = 0, CANCELPOP2 = 0;

void IVPMENU_RSC_EMPTY(int, int, void*, int) {
    SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, "");
    SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, "");
}
REGISTER_MENU_CALLBACK(IVPMENU_RSC_EMPTY);

// ---- selection popups ----------------------------------------------------------------------------

namespace {
// Control id 2 raises the quit flag and 3 the cancel flag; any other commit on the popup only
// hides it, and the waiting step goes on waiting.
void popup_commit(int panel, int control, int* quit, int* cancel) {
    HidePanel(panel);
    if (control == 2) *quit = 1;
    if (control == 3) *cancel = 1;
}
} // namespace

int PopupOK(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) popup_commit(panel, control, &QUITPOP1, &CANCELPOP1);
    return 0;
}
REGISTER_CTRL_CALLBACK(PopupOK);

// The panel argument is ignored: it is always the second popup's panel that is hidden.
int Popup2OK(int /*panel*/, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) popup_commit(UI_Popup2_Handle, control, &QUITPOP2, &CANCELPOP2);
    return 0;
}
REGISTER_CTRL_CALLBACK(Popup2OK);

int RET_ERR(int status) {
    if (status != 0) {
        std::array<char, 256> text{};
        // The buffer is zero-filled so the text stays terminated even if the driver writes
        // nothing.
        qvsw_error_message(qvsw_handle, status, text.data());
        ReturnMessage(fmt::sprintf("\n---ERROR:%i ---MESSAGE:%s", status, text.data()).c_str());
    }
    return status;
}
