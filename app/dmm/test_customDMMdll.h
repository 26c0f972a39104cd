// The plug-in DMM kind: a user-supplied shared library, loaded at run time, that exports
//
//   extern "C" int init_DMM_custom(const char* resource, char* id /* 100 chars */, int* session);
//   extern "C" int read_DMM_custom(int session, double* ohms);   // 0 = reading valid
//   extern "C" int setrange_DMM_custom(int session, int code);   // 1 = high/auto, 0 = low range
//   extern "C" int close_DMM_custom(int session);                // 0 = closed
//
// init returns 0 when the DMM is ready. The library is looked for, in this order, at the
// absolute path in the environment variable QVRLX_CUSTOM_DMM; on the virtual bench (QVRLX_BENCH
// set) as the bench DMM among the program's libraries; otherwise as libcustomDMM.so there
// (library_directory()). Never in the working directory. A missing file or export fails the init with a
// popup.
#pragma once

#include <string>

#include "exec/app_paths.h"

using CustomDmmInit = int (*)(const char* resource, char* id, int* session);
using CustomDmmRead = int (*)(int session, double* ohms);
using CustomDmmRange = int (*)(int session, int code);
using CustomDmmClose = int (*)(int session);

constexpr const char* CUSTOM_DMM_LIBRARY = "libcustomDMM.so";
constexpr const char* BENCH_DMM_LIBRARY = "libqvbenchdmm.so";

int call_init_DMM_custom();
int call_read_DMM_custom(int dmm, double* value);
// Forwards to the plug-in's export of the same name; 2 when the plug-in cannot be loaded.
int setrange_DMM_custom(int dmm, int code);
int call_close_DMM_custom(int dmm);

// Start-up probe. Adds a "CUSTOM DMM" item to the Select DMM menu when a plug-in library is
// present (sets CUSTOM_DMM_MENU_ITEM), so that the kind can be chosen at all.
void Find_DMM_custom();

// The step "test_customDMMdll": a read in the current range, in the high range and in the low range.
int test_customDMMdll();

// The file the plug-in kind would load now (for messages, the menu probe and tests).
std::string custom_dmm_library_path();
// The folder the program runs from ("" when unknown): plug-ins and help pages live there.
// Drops the loaded library so the next use loads it again (after QVRLX_CUSTOM_DMM changed).
void unload_custom_dmm();
