// Constants of the program's panels and menu bar (resource "ruv_ui.uir"). Panel numbers follow
// the alphabetical order of the panel names; control and menu item numbers are the identifiers
// the program addresses them by.
#pragma once

// Resource name the loader is given; the panel, control and menu numbers below are only valid
// against this resource, so a rebuilt resource needs these constants brought into step with it.
inline constexpr const char* RUV_UI_FILE = "ruv_ui.uir";
// Release text shown in RELEASE and written into every log header.
inline constexpr const char* RELEASE_TEXT = "QV-RLX   Rev 2.4.2";

// Makes the resource known to the run-time (idempotent). Start-up calls it before loading.
void register_ruv_ui();

// ---- panels ----------------------------------------------------------------------------------
inline constexpr int DCSELECT = 1;
// Because panel numbers follow the alphabetical order of the panel names, adding a panel whose
// name sorts before IVPUI would move IVPUI and every panel after it up by one.
inline constexpr int IVPUI = 2;
inline constexpr int MASTER = 3;
inline constexpr int PARAM_PNL = 4;
inline constexpr int POPUP1_PNL = 5;
inline constexpr int POPUP2_PNL = 6;

// ---- IVPUI, the main panel -------------------------------------------------------------------
inline constexpr int IVPUI_TEST_NAM = 2;
// Control numbers restart at 2 on every panel, so one value names different controls
// (IVPUI_RESULT_DISP and PARAM_PNL_Rcontact1 are both 3); a control number only means something
// together with its panel handle.
inline constexpr int IVPUI_RESULT_DISP = 3;
inline constexpr int IVPUI_OVER_APPND = 4;
inline constexpr int IVPUI_CONTINUE = 5;
inline constexpr int IVPUI_RUNS = 6;
inline constexpr int IVPUI_DISABLE_PASS_RESULTS = 7;
inline constexpr int IVPUI_DISABLE_RESULTS = 8;
inline constexpr int IVPUI_ASKFORADAPTER = 9;
inline constexpr int IVPUI_PAUSEONFAIL = 10;
inline constexpr int IVPUI_STOPONFAIL = 11;
inline constexpr int IVPUI_STOPONERROR = 12;
inline constexpr int IVPUI_TEXTMSG = 13;
inline constexpr int IVPUI_RESULTINDICATOR = 14;
inline constexpr int IVPUI_TEXTMSG_3 = 15;
inline constexpr int IVPUI_TIMER = 16;
inline constexpr int IVPUI_RELEASE = 17;
inline constexpr int IVPUI_PICTURE = 18;
inline constexpr int IVPUI_RSC_KORA = 19;
inline constexpr int IVPUI_SUMFILENAME = 20;
inline constexpr int IVPUI_LOGFILENAME = 21;
inline constexpr int IVPUI_SEL_KORA = 22;
inline constexpr int IVPUI_SEL_DMM = 23;
inline constexpr int IVPUI_RSC_DMM = 24;
inline constexpr int IVPUI_POLE = 25;
inline constexpr int IVPUI_SEL_DC = 26;
inline constexpr int IVPUI_SEL_DMM_NUM = 27;
inline constexpr int IVPUI_CLRRESULTS = 28;
inline constexpr int IVPUI_STOPBUTTON = 29;
inline constexpr int IVPUI_CLRBUTTON = 30;
inline constexpr int IVPUI_RUNALL = 31;
inline constexpr int IVPUI_RUNBUTTON = 32;
inline constexpr int IVPUI_EXITBUTTON = 33;
inline constexpr int IVPUI_LOGONOFF = 34;
inline constexpr int IVPUI_RUNMODE = 35;
inline constexpr int IVPUI_LOOPCOUNT = 36;
inline constexpr int IVPUI_IS_KORA = 37;
// No IVPUI constant has the value 38; the numbers skip from IVPUI_IS_KORA at 37 to this one.
inline constexpr int IVPUI_TEXTMSG_2 = 39;
inline constexpr int IVPUI_POPUP = 40;
inline constexpr int IVPUI_TESTTIME = 41;

// ---- PARAM_PNL, parameter setup ------------------------------------------------------------
inline constexpr int PARAM_PNL_R8sum_2 = 2;
inline constexpr int PARAM_PNL_Rcontact1 = 3;
inline constexpr int PARAM_PNL_Rcontact2 = 4;
inline constexpr int PARAM_PNL_Rcontact4 = 5;
inline constexpr int PARAM_PNL_Rcontact8 = 6;
inline constexpr int PARAM_PNL_MinRisolationA = 7;
inline constexpr int PARAM_PNL_MaxRisolationA = 8;
inline constexpr int PARAM_PNL_MinRisolationDUAL = 9;
inline constexpr int PARAM_PNL_MaxRisolationDUAL = 10;
inline constexpr int PARAM_PNL_Rcontact1_2 = 11;
inline constexpr int PARAM_PNL_Rcontact2_2 = 12;
inline constexpr int PARAM_PNL_Rcontact4_2 = 13;
inline constexpr int PARAM_PNL_Rcontact8_2 = 14;
inline constexpr int PARAM_PNL_MinRisolationB = 15;
inline constexpr int PARAM_PNL_MaxRisolationB = 16;
inline constexpr int PARAM_PNL_DMMwait = 17;
inline constexpr int PARAM_PNL_PARAMHELP = 18;
inline constexpr int PARAM_PNL_PARAMOK = 19;
inline constexpr int PARAM_PNL_R1ModuleOffset = 20;
inline constexpr int PARAM_PNL_R2ModuleOffset = 21;
inline constexpr int PARAM_PNL_SEL_KORA = 22;
inline constexpr int PARAM_PNL_R4ModuleOffset = 23;
// The numbers here follow neither the R1/R2/R4/R8 order nor the plain/_2 pairing (R1sum is 39,
// R2sum 47, R4sum 46, R8sum 44), and 24 to 35 carry no name, so each field must be addressed by
// its own constant, never by a base plus an offset.
inline constexpr int PARAM_PNL_R8ModuleOffset_2 = 36;
inline constexpr int PARAM_PNL_R4sum_2 = 37;
inline constexpr int PARAM_PNL_R4ModuleOffset_2 = 38;
inline constexpr int PARAM_PNL_R1sum = 39;
inline constexpr int PARAM_PNL_R1sum_2 = 40;
inline constexpr int PARAM_PNL_R1ModuleOffset_2 = 41;
inline constexpr int PARAM_PNL_R2sum_2 = 42;
inline constexpr int PARAM_PNL_R2ModuleOffset_2 = 43;
inline constexpr int PARAM_PNL_R8sum = 44;
inline constexpr int PARAM_PNL_R8ModuleOffset = 45;
inline constexpr int PARAM_PNL_R4sum = 46;
inline constexpr int PARAM_PNL_R2sum = 47;
// Left, top, width and height are consecutive, 51 to 54; 48 to 50 carry no name.
inline constexpr int PARAM_PNL_SCR_LEFT = 51;
inline constexpr int PARAM_PNL_SCR_TOP = 52;
inline constexpr int PARAM_PNL_SCR_WIDTH = 53;
inline constexpr int PARAM_PNL_SCR_HEIGHT = 54;

// ---- POPUP1_PNL, single column selection ----------------------------------------------------
inline constexpr int POPUP1_PNL_OK = 2;
inline constexpr int POPUP1_PNL_CANCEL = 3;
inline constexpr int POPUP1_PNL_COLUMN = 4;
inline constexpr int POPUP1_PNL_ROW_2 = 5;
inline constexpr int POPUP1_PNL_ROW = 6;
inline constexpr int POPUP1_PNL_SUB = 7;
inline constexpr int POPUP1_PNL_DC = 8;
inline constexpr int POPUP1_PNL_TEXTMSG = 9;

// ---- POPUP2_PNL, single relay selection -----------------------------------------------------
inline constexpr int POPUP2_PNL_OK = 2;
inline constexpr int POPUP2_PNL_CANCEL = 3;
// The relay controls run backwards and K_1 breaks the run: K_5 to K_2 are 4 to 7, TEXTMSG sits at
// 8 and K_1 is 9, so K_n cannot be computed from K_1 plus an offset.
inline constexpr int POPUP2_PNL_K_5 = 4;
inline constexpr int POPUP2_PNL_K_4 = 5;
inline constexpr int POPUP2_PNL_K_3 = 6;
inline constexpr int POPUP2_PNL_K_2 = 7;
inline constexpr int POPUP2_PNL_TEXTMSG = 8;
inline constexpr int POPUP2_PNL_K_1 = 9;

// ---- DCSELECT, daughter card pair selection -------------------------------------------------
inline constexpr int DCSELECT_OK = 2;
inline constexpr int DCSELECT_CANCEL = 3;
// DC2ND has the lower number (4) and DC1ST the higher (5), the reverse of the order their names
// suggest.
inline constexpr int DCSELECT_DC2ND = 4;
inline constexpr int DCSELECT_DC1ST = 5;

// ---- menu bar RUV_MENU -----------------------------------------------------------------------
inline constexpr int RUV_MENU = 1;
inline constexpr int RUV_MENU_FILE = 2;
inline constexpr int RUV_MENU_FILE_EXIT = 3;
inline constexpr int RUV_MENU_OPTIONS = 4;
inline constexpr int RUV_MENU_OPTIONS_LOGFILE = 5;
inline constexpr int RUV_MENU_OPTIONS_PARAMSETUP = 6;
inline constexpr int RUV_MENU_OPTIONS_TESTLIST = 7;
inline constexpr int RUV_MENU_RESOURCES = 8;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM = 9;
// A submenu is the menu item itself in this run-time: the "Select DMM" and "Select Switch
// Modules" items are the menus their entries (and the modules found at run time) go into.
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_SUBMENU = RUV_MENU_RESOURCES_SEL_DMM;
// These item numbers are not DmmKind values: SIMULATE is 17 here and 1 as a DmmKind, KD473 is 11
// here and 2 as DMM_KIND_QVKD1, so a menu number cannot be stored in selectedDMM as it stands; 10
// is not used.
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_KD473 = 11;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_KD837 = 12;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_NI = 13;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_AGILENT = 14;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_KE20XX = 15;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_HANDHELD = 16;
inline constexpr int RUV_MENU_RESOURCES_SEL_DMM_SIMULATE = 17;
inline constexpr int RUV_MENU_RESOURCES_SEL_SWITCH = 18;
inline constexpr int RUV_MENU_RESOURCES_SEL_SWITCH_SUBMENU = RUV_MENU_RESOURCES_SEL_SWITCH;
// NONE is the submenu's one fixed entry; 19 is not used.
inline constexpr int RUV_MENU_RESOURCES_SEL_SWITCH_NONE = 20;
inline constexpr int RUV_MENU_HELP = 21;
inline constexpr int RUV_MENU_HELP_DESCRIPTION = 22;
inline constexpr int RUV_MENU_HELP_MODULELIST = 23;
inline constexpr int RUV_MENU_HELP_ABOUT = 24;
// These four carry numbers after the Help items, although three sit in File and one in Options, so
// item numbers do not follow menu position; a new item can take 29 upward without moving any
// existing number.
inline constexpr int RUV_MENU_FILE_FAULTMAP = 25;
inline constexpr int RUV_MENU_FILE_REPORT = 26;
inline constexpr int RUV_MENU_FILE_HISTORY = 27;
inline constexpr int RUV_MENU_OPTIONS_HISTORY = 28;
