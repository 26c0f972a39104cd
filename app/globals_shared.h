// Globals that belong to the DMM front end and to the fault display, defined here until those
// modules carry them; the executive reads them at start-up and in "clear results". When the
// owning module lands, its definition replaces the one in globals_shared.cpp.
#pragma once

#include "all_dmm_functions.h" // selectedDMM, DMM_resource
#include "init_matrix.h"       // isKORA, KORA_type, isRcard, AorB

extern int run_display_matrix; // the fault summaries were drawn in this session (fault display)
