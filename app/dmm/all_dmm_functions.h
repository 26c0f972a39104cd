// The DMM front end: one small interface over every DMM kind. Each operation looks at
// `selectedDMM` and forwards to the back-end of that kind. Statuses: 1 ready/success, 2 failure
// (reads: see the back-ends); a reading is a double in ohms, 1e99 meaning over range (open).
#pragma once

#include <string>

#include "exec/shared_state.h"

constexpr double DMM_OVERRANGE = 1e99;

extern int DMMERROR; // read error flag of the in-house card back-ends

// Name shown in the DMM display for a kind ("SIMULATE", "QV KD-473", ...); "" for no kind.
const char* dmm_kind_label(int kind);

// Replaces the read function of a kind, so the path measurement can be driven with scripted
// readings (tests, benchmarks); nullptr puts the built-in one back.
void set_dmm_reader(int kind, int (*read)(int dmm, double* value));

// ---- front end ---------------------------------------------------------------------------------
int init_DMM();
int read_DMM(int dmm, double* value);
int autorange_DMM(int dmm, int mode); // 1 = auto range on, 0 = back to the fixed low range
int ResFunction_DMM(int dmm, int wires);
int close_DMM(int dmm);

// ---- back-ends -----------------------------------------------------------------------------------
// Range codes: 1 = high range (auto range), 0 = low range (4-wire, about 200 ohm full scale);
// the in-house cards use their own codes.
int init_DMM_SIMULATE();
int read_DMM_SIMULATE(int dmm, double* value);
int close_DMM_SIMULATE(int dmm);

int init_DMM_QVKD1();
int read_DMM_QVKD1(int dmm, double* value);
int setrange_DMM_QVKD1(int dmm, int code);
int close_DMM_QVKD1(int dmm);
int autorange_DMM_QVKD1(int dmm, int mode);
int function_DMM_QVKD1(int dmm, int function);

// The in-house cards' error reporters: the driver's text of a failing status as a "DMM Error"
// popup and a console line (dmm_qvkd1.cpp, dmm_tvx880.cpp). They return the status unchanged.
int ERRKD1(int status);
int ERR880(int status);

int init_DMM_TVX880();
int read_DMM_TVX880(int dmm, double* value);
int setrange_DMM_TVX880(int dmm, int code);
int close_DMM_TVX880(int dmm);
int autorange_DMM_TVX880(int dmm, int mode);

int init_DMM_NI4070();
int read_DMM_NI4070(int dmm, double* value);
int setrange_DMM_NI4070(int dmm, int code);
int close_DMM_NI4070(int dmm);

int init_DMM_HP34401();
int read_DMM_HP34401(int dmm, double* value);
int setrange_DMM_HP34401(int dmm, int code);
int close_DMM_HP34401(int dmm);

int init_DMM_KE2015();
int read_DMM_KE2015(int dmm, double* value);
int setrange_DMM_KE2015(int dmm, int code);
int close_DMM_KE2015(int dmm);

// The plug-in kind: test_customDMMdll.h.

// Shared failure reports of the back-ends: popup, console line, status 2.
int dmm_init_error(const char* popupText, const char* consoleText); // "Init DMM Error" popup
int dmm_read_error();                                               // "DMM Error" / "Read from DMM"
// The same with the cause the instrument layer knows, in popup and console line.
int dmm_read_error(const std::string& cause);
int dmm_unknown_range(); // "Init DMM Error" / "Set Function Range:Unknown Range"
// The init guard of every real back-end: writes the banner; when already initialised also
// "...done" and returns true (the caller returns 1).
bool dmm_init_banner(const char* banner);
