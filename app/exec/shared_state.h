// Process-wide state that every layer of the program reads: the DMM chosen and its session, the
// switch driver session, the configuration of the module under test and the fault display's mode.
// The Resources menu, the instrument start-up and the matrix configuration fill it; the executive
// reads it for its log header, limits and number formats. So it sits at the bottom layer, below
// the DMM front end, the switch model and the relay tests that set it.
#pragma once

#include "qvsw/qvsw.h"

// ---- DMM ----------------------------------------------------------------------------------------

// DMM kinds, the values of `selectedDMM`. Single bits; no other value is valid.
enum DmmKind {
    DMM_KIND_SIMULATE = 1,
    DMM_KIND_QVKD1 = 2,     // QV KD-473 card, tolpix family through tolwrap
    DMM_KIND_NI4070 = 4,    // NI 4065/4070/4071/4072
    DMM_KIND_HP34401 = 8,   // Agilent 34401A/34410A
    DMM_KIND_HANDHELD = 16, // the operator reads a hand held DMM and types the verdict
    DMM_KIND_TVX880 = 32,   // QV KD-837 card, tolvex family
    DMM_KIND_KE2015 = 64,   // Keithley 20xx over GPIB
    DMM_KIND_CUSTOM = 128,  // plug-in library
};

// Characters of DMM_resource, without the terminator: a whole VISA resource name fits (VISA's
// limit), where the original kept 19 characters and cut longer resources short.
constexpr int DMM_RESOURCE_MAX = 255;

extern int selectedDMM;                         // the DMM kind chosen in the Resources menu
extern char DMM_resource[DMM_RESOURCE_MAX + 1]; // resource text of the selected DMM
extern int nDmm;              // DMM number (in-house cards) or session (NI, VISA, Keithley, plug-in)
extern int dmm_initialized;   // 1 after a successful init, 0 after close

// ---- switch driver session of the module under test ----------------------------------------------

extern int qvsw_handle;      // session of the module under test (0 = none / simulation)
extern int qvsw_initialized; // 1 while the session is open (the simulated DMM sets it too)
extern int qvsw_status;      // status of the last relay operation, not checked
extern char qvsw_card_ID[QVSW_CARD_ID_LEN];

// ---- module configuration -------------------------------------------------------------------------

inline constexpr int KORA_TYPE_LEN = 20;
inline constexpr int KORA_RESOURCE_LEN = 64;

extern char KORA_type[KORA_TYPE_LEN];         // selected model text (SEL_KORA)
extern char KORA_resource[KORA_RESOURCE_LEN]; // resource of the module under test (RSC_KORA)
extern int MAX_X;      // X lines (columns) per daughter card or bank; channels of a multiplexer bank
extern int MAX_Y;      // Y lines (rows)
extern int MAX_DC;     // daughter cards (KORA), banks (multiplexer), otherwise 1
extern int MAX_SUB;    // output sub-units of the module
extern int defaultSUB; // sub-unit the tests use, 1
extern int isKORA, isMATRIX, isMUX, isTRIBUTARY, isRcard, isDUAL, is992;
extern int AorB; // poles - 1: index of the paired limits

// ---- fault display --------------------------------------------------------------------------------

// Banks to draw: bit n-1 = bank / daughter card n; 0 = all.
extern int disp_mode;
// 1 once the picture has been drawn ("clear results" then toggles the console window).
extern int run_display_matrix;
