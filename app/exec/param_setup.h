// Parameter setup: the limits every test judges against. Pairs are indexed by AorB (0 for a
// 1-pole, 1 for a 2-pole module); the multiplexer windows by bank (1 to 20).
#pragma once

#include <array>
#include <optional>
#include <string_view>

extern std::array<double, 2> RCONTACT1, RCONTACT2, RCONTACT4, RCONTACT8;
extern std::array<double, 2> RISOL, MIN_RISOL, MAX_RISOL;
extern std::array<double, 2> MIN_RUNCOM, MAX_RUNCOM, MIN_RUNCOM_FORMC, MAX_RUNCOM_FORMC;
extern std::array<double, 21> MIN_RMUX, MAX_RMUX;
extern double MIN_YB_RISOL, MAX_YB_RISOL;
extern double TribR_offset;
extern int DMMWAIT;

// The module catalogue answers with the path-resistance offsets (1, 2, 4, 8 contacts) of the
// first entry whose name contains the given module description; the catalogue's module
// registers this finder. Without one, or without a match, no offsets are applied.
using ModuleOffsetFinder = std::optional<std::array<double, 4>> (*)(std::string_view moduleDescription);
void set_module_offset_finder(ModuleOffsetFinder finder);

// Colours of the module offset fields: light yellow when the module has offsets, else grey.
inline constexpr int OFFSET_COLOUR_SET = 0xFFFF99;
inline constexpr int OFFSET_COLOUR_NONE = 0xD4D0C8;

void IVPMENU_ParamSetup(int menuBar, int menuItem, void* callbackData, int panel);
int ParamUpdate(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PSetupOK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void setParameterValues();
// The panel closed without OK (Esc, its close button): its fields go back to what they held when
// it opened, so neither the limits nor the next instrument start-up take the abandoned edits.
void param_setup_cancel();
