// What the 34401A and Keithley kinds tell when their instrument fails: the cause the I/O layer
// knows, the instrument's own error queue after configuring, and STOP reaching a waiting read.
#pragma once

#include <string>

#include "visa/visa.h"

// The cause of a failed instrument call in the operator's words ("the instrument closed the
// connection", "no answer within 10 s"); `vi` gives the time-out, `description` the driver's
// text for anything else.
std::string visa_dmm_cause(ViSession vi, ViStatus status, const char* description);
// True when the status means the connection is gone: the session is of no more use.
bool visa_dmm_connection_lost(ViStatus status);

// Reads the error queue once after configuring: 0 when the instrument took the settings, else
// the "Init DMM Error" popup with `step` and the instrument's error, and 2.
using ErrorQuery = int (*)(ViSession vi, int* code, char* text);
int visa_dmm_check_errors(ViSession vi, ErrorQuery query, const char* step);
