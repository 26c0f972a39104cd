/*
 * Declares the seqlist.uir panel as constant tables, one of controls and one holding the single
 * panel, and hands them to the UI layer under that resource name. Each control row carries its id
 * from seqlist_ui.h, a name, a kind, a label and the name of its callback, and those names are the
 * ones registered in seqlist.cpp.
 */
#include "seqlist_ui.h"

#include <array>

#include "ui/ui.h"

namespace {

// Several buttons share a callback that tells them apart by control id. TransferList serves
// define, undefine and clear, LoadTestlist serves both load buttons, and select serves both
// selection buttons. The list boxes and the text message have no callback.
constexpr auto kControls = std::to_array<ControlDef>({
    {PANEL_SELECTIONLIST, "SELECTIONLIST", CtrlKind::ListBox, "Test List Selection", nullptr, 0, nullptr, 50,
     15, 380, 320},
    {PANEL_UNDEFINE, "UNDEFINE", CtrlKind::Button, "<<< undefine", nullptr, 0, "TransferList", 150, 350, 28,
     120},
    {PANEL_DEFINE, "DEFINE", CtrlKind::Button, "define >>>", nullptr, 0, "TransferList", 110, 350, 28, 120},
    {PANEL_CLEAR, "CLEAR", CtrlKind::Button, "clear test list", nullptr, 0, "TransferList", 190, 350, 28,
     120},
    {PANEL_LOADSAVED, "LOADSAVED", CtrlKind::Button, "load saved test list", nullptr, 0, "LoadTestlist", 445,
     15, 28, 150},
    {PANEL_LOADORIG, "LOADORIG", CtrlKind::Button, "load original test list", nullptr, 0, "LoadTestlist", 445,
     185, 28, 150},
    {PANEL_SAVE, "SAVE", CtrlKind::Button, " save for test", nullptr, 0, "SaveTestlist", 445, 495, 28, 120},
    {PANEL_QUIT, "QUIT", CtrlKind::Button, "__OK", nullptr, 0, "Shutdown", 445, 695, 28, 120},
    {PANEL_TESTLIST, "TESTLIST", CtrlKind::ListBox, "Defined Test List", nullptr, 0, nullptr, 50, 485, 380,
     320},
    {PANEL_UNSELECT, "UNSELECT", CtrlKind::Button, "unselect all", nullptr, 0, "select", 300, 350, 28, 120},
    {PANEL_SELECTALL, "SELECTALL", CtrlKind::Button, "select all", nullptr, 0, "select", 260, 350, 28, 120},
    {PANEL_TEXTMSG, "TEXTMSG", CtrlKind::TextMessage, "Test List", nullptr, 0, nullptr, 10, 15, 24, 200},
});

constexpr auto kPanels = std::to_array<PanelDef>({
    {PANEL, "PANEL", "Test List Selection", 120, 120, 490, 820, kControls},
});

} // namespace

void register_seqlist_resource() {
    // Called once, from the static registration in seqlist.cpp, before any panel is loaded.
    RegisterUIResource("seqlist.uir", kPanels, {});
}
