// Globals that belong to the DMM front end and to the switch module model, defined here until
// those modules carry them; the executive reads them at start-up, in the verdicts and in the
// log trailer. When the owning module lands, its definition replaces the one in
// globals_shared.cpp (the declarations below stay valid).
#pragma once

extern int selectedDMM;        // DMM kind code (DMM front end)
extern char DMM_resource[20];  // DMM resource text (DMM front end)
extern int isKORA;             // a KORA module is under test (switch model)
extern char KORA_type[20];     // description of the selected switch module (switch model)
extern int isRcard;            // a programmable resistor card is selected (switch model)
extern int AorB;               // pole count of the module under test minus 1 (switch model)
extern int run_display_matrix; // the fault summaries were drawn in this session (fault display)
