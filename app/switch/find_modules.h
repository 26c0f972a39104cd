// Discovery of the switch modules in the chassis, the module menu and the selection rules, the
// identification check and the catalogue lookup of the module under test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exec/shared_state.h"
#include "qvsw/qvsw.h"
#include "switch/module_id.h"

// ---- discovery ----------------------------------------------------------------------------------

inline constexpr int MAX_FOUND_MODULES = 50;   // rows of the discovery table
inline constexpr int MODULE_RESOURCE_MAX = 63; // longest resource name listed
inline constexpr int MODULE_LABEL_MAX = 127;   // longest menu item text

struct FoundModule {
    std::string resource;
    std::string label; // "KM-957-1-x4   S/N:1234     PXI0::11::INSTR"
};

// Lists the resources whose name contains "PXI", opens and identifies each module, and closes
// them again. At most 50 modules; resources beyond that, names that are too long and labels that
// would be too long are left out and described in `skipped` (one line each).
std::vector<FoundModule> discover_qvsw_modules(std::vector<std::string>* skipped = nullptr);

// Start-up: shows "detecting PXI modules...", discovers the modules and adds one item per module
// to the "Select Switch Modules" menu (in reverse order of discovery, the placeholder removed).
// Returns the number found.
unsigned int Find_QVSW_Modules();

// ---- selection ----------------------------------------------------------------------------------

// Menu callback of every module item: stores the selected model and resource in the main panel
// and closes an open switch session.
void IVPMENU_SWRSC(int menuBar, int menuItem, void* callbackData, int panel);

// ---- identification and catalogue lookup -------------------------------------------------------

// Looks up the selected model in the catalogue from entry `from`: on a hit sets usedRLXmodule,
// isKORA, isMATRIX, isTRIBUTARY and isRcard (after clearing them with isMUX, isDUAL, is992) and
// returns the entry; 0 when none matches (nothing set).
int lookup_module(const char* selectedModel, int from = 1);
// The KM-996 channel-count check: while entry `entry` is a KM-996 code that does not hold the
// decimal text of MAX_X, the lookup goes on from the entry after it (setting what lookup_module
// sets). Returns the entry that fits, `entry` itself for other models, or 0 when none fits.
int check_module_channels(const char* selectedModel, int entry);
