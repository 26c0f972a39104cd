// Discovery of the switch modules in the chassis, the module menu and the selection rules, the
// identification check and the catalogue lookup of the module under test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exec/shared_state.h"
#include "qvsw/qvsw.h"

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

// Menu item text of a module: the model, "-x" and the rows for a matrix (type 4), three blanks,
// "S/N:", the serial number, five blanks and the resource.
std::string module_label(const std::string& model, int type, int rows, const std::string& serial,
                         const std::string& resource);

// Splits an identification text: the model after the 21-character maker field up to the first
// comma, the serial number between the first and the last comma. False when it has no comma.
bool parse_card_id(const std::string& id, std::string* model, std::string* serial);

// Start-up: shows "detecting PXI modules...", discovers the modules and adds one item per module
// to the "Select Switch Modules" menu (in reverse order of discovery, the placeholder removed).
// Returns the number found.
unsigned int Find_QVSW_Modules();

// ---- selection ----------------------------------------------------------------------------------

// A yes/no question (title, text); 1 = yes.
using ConfirmFn = std::function<int(const std::string& title, const std::string& text)>;

// The model text the variant questions make of a menu item's model (KM-990 -> KM-990A-1 on an
// A version, KM-621-1 -> KM-621-1-10/8/2 or -20/4/2, or empty when neither).
std::string select_module_variant(const std::string& model, const ConfirmFn& confirm);
// The resource part of a menu item text: from its first character that is P, X or I.
std::string label_resource(const std::string& label);

// Menu callback of every module item: stores the selected model and resource in the main panel
// and closes an open switch session.
void IVPMENU_SWRSC(int menuBar, int menuItem, void* callbackData, int panel);

// ---- identification and catalogue lookup -------------------------------------------------------

// The first three dash-separated fields of the selected model text, without the A of the A
// versions (except the KM-247A family, which reports its A).
std::string identification_short_code(const std::string& selectedModel);
// True when the card's identification text contains the short code of the selected model.
bool identification_matches(const std::string& cardId, const std::string& selectedModel);

// Looks up the selected model in the catalogue from entry `from`: on a hit sets usedRLXmodule,
// isKORA, isMATRIX, isTRIBUTARY and isRcard (after clearing them with isMUX, isDUAL, is992) and
// returns the entry; 0 when none matches (nothing set).
int lookup_module(const char* selectedModel, int from = 1);
// The KM-996 channel-count check: while entry `entry` is a KM-996 code that does not hold the
// decimal text of MAX_X, the lookup goes on from the entry after it (setting what lookup_module
// sets). Returns the entry that fits, `entry` itself for other models, or 0 when none fits.
int check_module_channels(const char* selectedModel, int entry);
