/*
 * Holds the test limits as globals and keeps them in step with the parameter panel. Opening the
 * panel copies the selected module description, fills the module offset fields from the registered
 * finder and takes a snapshot of the operator's inputs. ParamUpdate recomputes each base + offset
 * sum on every commit. OK runs setParameterValues, which copies the sums and windows into the
 * globals and drops the snapshot, while param_setup_cancel writes the snapshot back. Within this
 * file the globals change only in setParameterValues, so panel edits reach them only through OK.
 */
#include "exec/param_setup.h"
#include "exec/shared_state.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

// Index 0 is the first pole column (contact rows 0 to 3), index 1 the _2 column (rows 4 to 7).
std::array<double, 2> RCONTACT1{}, RCONTACT2{}, RCONTACT4{}, RCONTACT8{};
std::array<double, 2> RISOL{}, MIN_RISOL{}, MAX_RISOL{};
std::array<double, 2> MIN_RUNCOM{}, MAX_RUNCOM{}, MIN_RUNCOM_FORMC{}, MAX_RUNCOM_FORMC{};
// 21 entries so that banks 1 to 20 index directly; entry 0 is never set here and stays 0.
std::array<double, 21> MIN_RMUX{}, MAX_RMUX{};
double MIN_YB_RISOL = 0, MAX_YB_RISOL = 0;
double TribR_offset = 0;
int DMMWAIT = 0;

namespace {

// Null until the catalogue registers one; while null, IVPMENU_ParamSetup applies no offsets.
ModuleOffsetFinder offset_finder = nullptr;

// One contact row: base value + module offset = sum, for both pole columns.
struct ContactRow {
    int base, offset, sum;
};
// Rows 0 to 3 are the first pole column and rows 4 to 7 the _2 column; the offset fill (i % 4) and
// setParameterValues (i * 4) rely on this order.
constexpr std::array<ContactRow, 8> contact_rows{{
    {PARAM_PNL_Rcontact1, PARAM_PNL_R1ModuleOffset, PARAM_PNL_R1sum},
    {PARAM_PNL_Rcontact2, PARAM_PNL_R2ModuleOffset, PARAM_PNL_R2sum},
    {PARAM_PNL_Rcontact4, PARAM_PNL_R4ModuleOffset, PARAM_PNL_R4sum},
    {PARAM_PNL_Rcontact8, PARAM_PNL_R8ModuleOffset, PARAM_PNL_R8sum},
    {PARAM_PNL_Rcontact1_2, PARAM_PNL_R1ModuleOffset_2, PARAM_PNL_R1sum_2},
    {PARAM_PNL_Rcontact2_2, PARAM_PNL_R2ModuleOffset_2, PARAM_PNL_R2sum_2},
    {PARAM_PNL_Rcontact4_2, PARAM_PNL_R4ModuleOffset_2, PARAM_PNL_R4sum_2},
    {PARAM_PNL_Rcontact8_2, PARAM_PNL_R8ModuleOffset_2, PARAM_PNL_R8sum_2},
}};

// The operator's inputs as the panel opened with them; put back when it closes without OK.
constexpr std::array<int, 23> input_controls{
    PARAM_PNL_Rcontact1,         PARAM_PNL_Rcontact2,        PARAM_PNL_Rcontact4,
    PARAM_PNL_Rcontact8,         PARAM_PNL_Rcontact1_2,      PARAM_PNL_Rcontact2_2,
    PARAM_PNL_Rcontact4_2,       PARAM_PNL_Rcontact8_2,      PARAM_PNL_R1ModuleOffset,
    PARAM_PNL_R2ModuleOffset,    PARAM_PNL_R4ModuleOffset,   PARAM_PNL_R8ModuleOffset,
    PARAM_PNL_R1ModuleOffset_2,  PARAM_PNL_R2ModuleOffset_2, PARAM_PNL_R4ModuleOffset_2,
    PARAM_PNL_R8ModuleOffset_2,  PARAM_PNL_MinRisolationA,   PARAM_PNL_MaxRisolationA,
    PARAM_PNL_MinRisolationB,    PARAM_PNL_MaxRisolationB,   PARAM_PNL_MinRisolationDUAL,
    PARAM_PNL_MaxRisolationDUAL, PARAM_PNL_DMMwait,
};
// Empty when no snapshot is pending: filled each time the panel is displayed and reset on OK, so a
// cancel after OK only hides the panel.
std::optional<std::array<double, input_controls.size()>> values_at_open;

// Reads one numeric field of the parameter panel as a double.
double param(int control) {
    double v = 0;
    GetCtrlVal(UI_Param_Handle, control, &v);
    return v;
}

} // namespace

void set_module_offset_finder(ModuleOffsetFinder finder) {
    offset_finder = finder;
}

void IVPMENU_ParamSetup(int, int menuItem, void*, int) {
    std::string module;
    GetCtrlVal(UI_Handle, IVPUI_SEL_KORA, &module);
    // Keeps room for the terminator: if KORA_type were 32 bytes, a 40-character description would
    // keep its first 31.
    const std::size_t n = std::min(module.size(), sizeof KORA_type - 1);
    std::memcpy(KORA_type, module.data(), n);
    KORA_type[n] = '\0';
    SetCtrlVal(UI_Param_Handle, PARAM_PNL_SEL_KORA, KORA_type);

    // An empty description would be "contained" in every catalogue name and pick the first.
    const auto offsets = (offset_finder && KORA_type[0]) ? offset_finder(KORA_type) : std::nullopt;
    // With no finder, an empty description or no match, the offset fields and their colour keep
    // whatever they held.
    if (offsets) {
        bool any = false;
        for (std::size_t i = 0; i < contact_rows.size(); ++i) {
            // The finder gives four offsets (1, 2, 4, 8 contacts); i % 4 applies the same four to
            // both pole columns, so row 5 (Rcontact2_2) gets offsets[1].
            const double value = (*offsets)[i % 4];
            any = any || value != 0;
            SetCtrlVal(UI_Param_Handle, contact_rows[i].offset, value);
        }
        // The fields turn yellow if any offset is non-zero and grey if all four are zero.
        for (const auto& row : contact_rows) {
            SetCtrlAttribute(UI_Param_Handle, row.offset, ATTR_TEXT_BGCOLOR,
                             any ? OFFSET_COLOUR_SET : OFFSET_COLOUR_NONE);
        }
        // Recomputes the sums so that they show the new offsets at once.
        ParamUpdate(UI_Param_Handle, 0, EVENT_COMMIT, nullptr, 0, 0);
    }
    // menuItem 0 only refreshes the offsets, without showing the panel or taking a snapshot.
    if (menuItem != 0) {
        values_at_open.emplace();
        for (std::size_t i = 0; i < input_controls.size(); ++i)
            (*values_at_open)[i] = param(input_controls[i]);
        DisplayPanel(UI_Param_Handle);
        PARAMACTIVE = 1;
    }
}
REGISTER_MENU_CALLBACK(IVPMENU_ParamSetup);

int ParamUpdate(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    for (const auto& row : contact_rows) {
        double base = 0, offset = 0;
        GetCtrlVal(panel, row.base, &base);
        GetCtrlVal(panel, row.offset, &offset);
        SetCtrlVal(panel, row.sum, base + offset);
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(ParamUpdate);

void setParameterValues() {
    // The sums are what the tests use; bring them in line with the inputs first (an offset
    // typed by hand or a hand-edited state file would otherwise leave them stale).
    ParamUpdate(UI_Param_Handle, 0, EVENT_COMMIT, nullptr, 0, 0);
    // For i = 0 it reads rows 0 to 3, and for i = 1 rows 4 to 7.
    for (int i = 0; i < 2; ++i) {
        const int first = i * 4;
        RCONTACT1[i] = param(contact_rows[first + 0].sum);
        RCONTACT2[i] = param(contact_rows[first + 1].sum);
        RCONTACT4[i] = param(contact_rows[first + 2].sum);
        RCONTACT8[i] = param(contact_rows[first + 3].sum);
    }
    MIN_RISOL = {param(PARAM_PNL_MinRisolationA), param(PARAM_PNL_MinRisolationB)};
    MAX_RISOL = {param(PARAM_PNL_MaxRisolationA), param(PARAM_PNL_MaxRisolationB)};
    MIN_YB_RISOL = param(PARAM_PNL_MinRisolationDUAL);
    MAX_YB_RISOL = param(PARAM_PNL_MaxRisolationDUAL);
    // The nominal isolation is the middle of the window, so 100 to 200 gives 150.
    for (int i = 0; i < 2; ++i)
        RISOL[i] = (MIN_RISOL[i] + MAX_RISOL[i]) / 2;
    // Fixed windows, not from the panel: odd banks 97 to 103, even banks 45 to 49.
    for (int bank = 1; bank <= 20; ++bank) {
        const bool odd = bank % 2 == 1;
        MIN_RMUX[bank] = odd ? 97.0 : 45.0;
        MAX_RMUX[bank] = odd ? 103.0 : 49.0;
    }
    // Fixed per pole column as well, index 0 and then 1.
    MIN_RUNCOM = {98.0, 64.67};
    MAX_RUNCOM = {102.0, 68.67};
    MIN_RUNCOM_FORMC = {197.0, 164.6};
    MAX_RUNCOM_FORMC = {203.0, 168.6};
    // Truncated toward zero, so 2.9 on the panel becomes 2.
    DMMWAIT = static_cast<int>(param(PARAM_PNL_DMMwait));
}

// Writes the snapshot back and recomputes the sums before hiding; with no snapshot it only hides.
void param_setup_cancel() {
    if (values_at_open) {
        for (std::size_t i = 0; i < input_controls.size(); ++i)
            SetCtrlVal(UI_Param_Handle, input_controls[i], (*values_at_open)[i]);
        ParamUpdate(UI_Param_Handle, 0, EVENT_COMMIT, nullptr, 0, 0);
    }
    HidePanel(UI_Param_Handle);
    PARAMACTIVE = 0;
}

// Serves both the help button and OK; any other control does nothing.
int PSetupOK(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (control == PARAM_PNL_PARAMHELP) {
        const std::string page = DataDirectory + PATH_RESISTANCE_PAGE;
        if (OpenDocumentInDefaultViewer(page.c_str()) != 0) {
            MessagePopup("QV-RLX Parameter Setup", ("cannot open the help page\n" + page).c_str());
        }
    } else if (control == PARAM_PNL_PARAMOK) {
        // Commits the limits before the snapshot is dropped, so a later cancel cannot undo them.
        setParameterValues();
        values_at_open.reset();
        HidePanel(panel);
        PARAMACTIVE = 0;
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(PSetupOK);
