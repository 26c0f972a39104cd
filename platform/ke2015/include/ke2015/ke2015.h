// Our own driver for the Keithley 2000-series DMMs (2000, 2010, 2015) over VISA and SCPI, with the
// calls the program makes of the Keithley driver. Statuses are VISA statuses (0 success, negative
// an error) or the driver's own codes below.
#pragma once

#include <cstdint>

extern "C" {

inline constexpr std::int32_t KE2015_ERROR_PARAMETER =
    static_cast<std::int32_t>(0xBFFC0001); // + parameter number - 1
inline constexpr std::int32_t KE2015_ERROR_ID_QUERY = static_cast<std::int32_t>(0xBFFC0011);
inline constexpr std::int32_t KE2015_ERROR_INTERPRET = static_cast<std::int32_t>(0xBFFC0803);
inline constexpr std::int32_t KE2015_ERROR_REPLY_TOO_LONG = static_cast<std::int32_t>(0xBFFC0807);

// Opens the instrument; with `reset` 1 it is reset (*RST, *CLS) and set up for one reading per
// trigger. The identity is checked (a Keithley 20xx must answer *IDN?).
std::int32_t Ke2015_Init(const char* resource, int reset, int* vi);
// Sends a command or query; a line end is added when the text has none.
std::int32_t Ke2015_SendInstrData(int vi, const char* text);
// Reads up to `count` bytes of a reply into `buffer` (not terminated); `*read` bytes arrived.
std::int32_t Ke2015_ReadInstrData(int vi, int count, char* buffer, int* read);
// 4-wire resistance: range in ohms (100 to 1e8), integration time in power-line cycles (0.01 to
// 10), display digits (4 to 7), averaging filter (0 off, 1 on) with its count (1 to 100), auto
// range (0 off, 1 on).
std::int32_t Ke2015_ConfigureOhms4w(int vi, double range, double nplc, int digits, int filter,
                                    int filterCount, int autoRange);
// One reading: `*count` readings in the reply (1), the reading as the instrument gave it
// (9.9e37 for an overflow).
std::int32_t Ke2015_Read(int vi, std::int32_t* count, float* reading);
// One entry of the instrument's error queue (SYST:ERR?): *code 0 when empty, else the code and
// the instrument's text (256 bytes).
std::int32_t Ke2015_ErrorQuery(int vi, int* code, char* text);
// The text of a status (256 bytes).
std::int32_t Ke2015_errorMessage(int vi, std::int32_t status, char* text);
std::int32_t Ke2015_close(int vi);

} // extern "C"
