// The program's own small SCPI driver for the Agilent 34401A/34410A over VISA. Statuses are VISA
// statuses: 0 success, negative an error; the driver's own codes are listed with errorMessage.
#pragma once

#include "visa/visa.h"

inline constexpr ViStatus HP34401A_ERROR_INTERPRET = static_cast<ViStatus>(0xBFFC0803);
// A reply that did not end within the bytes the call takes (an instrument sending without end).
inline constexpr ViStatus HP34401A_ERROR_REPLY_TOO_LONG = static_cast<ViStatus>(0xBFFC0807);

ViStatus hp34401a_init(const char* resource, int idQuery, int reset, ViSession* vi);
ViStatus hp34401a_reset(ViSession vi);
// function: 0 "VOLT:AC" 1 "VOLT" 2 "VOLT:RAT" 3 "CURR:AC" 4 "CURR" 5 "RES" 6 "FRES" 7 "FREQ" 8 "PER"
// 9 "CONT" 10 "DIOD"; resolution: 0 "MAX" 1 "DEF" 2 "MIN".
ViStatus hp34401a_conf(ViSession vi, int function, int autoRange, double range, int resolution);
// The *IDN? reply of the instrument behind `vi`: a 34401A gets autorange as "DEF" (it knows no
// AUTO), later models as "AUTO".
void hp34401a_setIdentity(ViSession vi, const char* idn);
// One entry of the instrument's error queue: *code 0 when empty, else the code and its text
// (256 bytes).
ViStatus hp34401a_errorQuery(ViSession vi, int* code, char* text);
ViStatus hp34401a_singleMeas(ViSession vi, double* value);
ViStatus hp34401a_writeInstrData(ViSession vi, const char* text);
ViStatus hp34401a_readInstrData(ViSession vi, int count, char* buffer, int* read);
// The text of a status into `text` (256 bytes).
ViStatus hp34401a_errorMessage(ViSession vi, ViStatus status, char* text);
ViStatus hp34401a_close(ViSession vi);
