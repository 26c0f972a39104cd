// The Select DMM submenu of the Resources menu: one item per DMM kind, the resource prompts, and
// the "CUSTOM DMM" item of the plug-in kind.
#pragma once

#include <string>

// Menu item id of the "CUSTOM DMM" entry, 0 while none is registered.
extern int CUSTOM_DMM_MENU_ITEM;

void IVPMENU_RSC(int menuBar, int menuItem, void* callbackData, int panel);

// Adds the "CUSTOM DMM" item to the Select DMM submenu (start-up probe of the plug-in kind).
void add_custom_dmm_menu_item();

// Batch mode: the choice of `--dmm KIND[:RESOURCE]`, made through the menu callback as an operator
// would. Returns "" or the reason for refusing.
std::string select_dmm_by_name(const std::string& choice);
