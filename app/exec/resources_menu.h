// The Resources menu (choice of DMM and of the switch module under test), the Help menu, and the
// small selection popups that the test steps open.
#pragma once

#include <string>

// Menu item id of the "CUSTOM DMM" entry, 0 while none is registered.
extern int CUSTOM_DMM_MENU_ITEM;
// Set by the selection popups: QUITPOP1/CANCELPOP1 for POPUP1_PNL and DCSELECT, QUITPOP2/CANCELPOP2
// for POPUP2_PNL. The step that opens a popup clears its pair and waits until one is 1.
extern int QUITPOP1, CANCELPOP1, QUITPOP2, CANCELPOP2;

void IVPMENU_RSC(int menuBar, int menuItem, void* callbackData, int panel);
void IVPMENU_RSC_EMPTY(int menuBar, int menuItem, void* callbackData, int panel);
void IVPMENU_ABOUT(int menuBar, int menuItem, void* callbackData, int panel);
int PopupOK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Popup2OK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Passes a switch driver status through; a failing one is shown in the results window.
int RET_ERR(int status);

// Adds the "CUSTOM DMM" item to the Select DMM submenu (start-up probe of the plug-in kind).
void add_custom_dmm_menu_item();
// The Module List pages (1 or 2) as the Help menu shows them.
std::string module_list_page(int page);

// Batch mode: the choices of `--dmm KIND[:RESOURCE]` and `--module TEXT`, made through the
// menu callbacks as an operator would. Return "" or the reason for refusing.
std::string select_dmm_by_name(const std::string& choice);
std::string select_module_by_text(const std::string& text);
