// Path measurement and verdict: one settled resistance reading of the path between the DMM
// terminals, and the fixed pattern every relay test step uses to turn it into a verdict.
//
// How a test step judges one path (set its relays first, and SWITCHSTR2 where it says so):
//
//     int v = measure_and_report(3, RCONTACT2[AorB], VERDICT_LT, 0.0, RCONTACT2[AorB], step, "#1, #2\n");
//     if (v == -1) return -1;            // operator cancelled at the hand held DMM prompt
//     if (v == 0) { mark FAIL; if (SOF) return 0; } else { mark PASS; }
//
// measure_and_report measures, reports through ReturnSwitchResult and measures again as long as
// the operator asks for a repeat; the reading is left in `result` and the verdict in `pass_fail`.
#pragma once

// Sentinel readings.
constexpr double R_OPEN = 1e99;       // over range, open path, or FALSE at the hand held prompt
constexpr double R_OPEN_LIMIT = 1e35; // nominal and low limit of a path that must be open
constexpr double R_CANCEL = -1.0;     // the operator cancelled at the hand held prompt
constexpr double R_DMM_ERROR = 2.0;   // the DMM failed; fails a contact and an isolation limit alike

// measure_resistor modes: the sign shown at the hand held prompt.
enum MeasureMode { MEAS_GT = 0, MEAS_LT = 1, MEAS_ABOUT = 2, MEAS_ABOUT_3 = 3 };
// Verdict kinds of ReturnSwitchResult.
enum VerdictKind : short { VERDICT_GT = 0, VERDICT_IR = 1, VERDICT_LT = 2 };

constexpr int SETTLE_WINDOW = 5;     // readings that must agree
constexpr double SETTLE_RATIO = 0.9; // smallest / largest of the window above this: settled
constexpr int MAX_READINGS = 30;
constexpr int MAX_OVERRANGE = 5;

extern char SWITCHSTR1[80]; // headline of the current scan
extern char SWITCHSTR2[80]; // text of the current relay step
extern int DMM_HAND_state;  // 1 after TRUE, 0 after FALSE at the hand held prompt
extern double result;       // the last reading

// One settled reading in ohms, or R_OPEN, R_CANCEL or R_DMM_ERROR. `expected` is only shown
// at the hand held prompt (and returned on TRUE).
double measure_resistor(int mode, double expected);

// Limits of a Tributary path from its nominal: 1e35 = path must be open. Returns 0.
int getLimits(double nominal, double* expected, double* low, double* high, int* mode, int* closed);

// The verdict pattern. Returns 1 PASS, 0 FAIL, -1 operator cancel.
int measure_and_report(int mode, double expected, short kind, double low, double high, const char* stepText,
                       const char* label);
