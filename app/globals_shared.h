// Globals the executive reads whose owners have not landed yet: the DMM front end
// (selectedDMM, DMM_resource) and the fault display (run_display_matrix). The switch model's
// globals come from init_matrix.h.
#pragma once

#include "init_matrix.h"

extern int selectedDMM;        // DMM kind code (DMM front end)
extern char DMM_resource[20];  // DMM resource text (DMM front end)
extern int run_display_matrix; // the fault summaries were drawn in this session (fault display)
