// The small selection popups that the test steps open, the placeholder item of the Select Switch
// Modules submenu, and the switch driver's error text in the results window. The DMM items of the
// Resources menu are in dmm/dmm_menu.h, the Help menu and the module choice of batch mode in
// switch/module_menu.h.
#pragma once

// Set by the selection popups: QUITPOP1/CANCELPOP1 for POPUP1_PNL and DCSELECT, QUITPOP2/CANCELPOP2
// for POPUP2_PNL. The step that opens a popup clears its pair and waits until one is 1.
extern int QUITPOP1, CANCELPOP1, QUITPOP2, CANCELPOP2;

void IVPMENU_RSC_EMPTY(int menuBar, int menuItem, void* callbackData, int panel);
int PopupOK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Popup2OK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Passes a switch driver status through; a failing one is shown in the results window.
int RET_ERR(int status);
