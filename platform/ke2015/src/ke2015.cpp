/*
 * Drives a four-wire resistance multimeter over VISA with SCPI text lines. Ke2015_Init opens a
 * resource manager and an instrument session, checks the identification reply and optionally
 * resets. It then records which manager belongs to the session so that Ke2015_close can close
 * both. Commands go out through send, which ends each with a newline, and replies come back
 * through read_line, which reads at most one 256-byte buffer. Ke2015_Read flushes stale input,
 * sends :READ? and parses the first value with scan_reading, and Ke2015_errorMessage turns the
 * driver's own status codes back into text.
 */
#include "ke2015/ke2015.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "visa/visa.h"

namespace {

// Set as the VISA I/O timeout on every session Ke2015_Init opens, so each read or write gives up
// after 10 seconds.
constexpr ViUInt32 kTimeoutMs = 10000;

// Serialises Ke2015_Init's insert with Ke2015_close's lookup and erase.
std::mutex managers_mutex;
std::map<ViSession, ViSession> managers; // instrument session -> its resource manager

// Adds the newline only when it is missing, so "*IDN?" goes out as "*IDN?\n" and text already
// ending in '\n' is sent unchanged; returns viWrite's status without checking the written count.
std::int32_t send(int vi, const std::string& text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    ViUInt32 written = 0;
    return viWrite(static_cast<ViSession>(vi), reinterpret_cast<const unsigned char*>(line.data()),
                   static_cast<ViUInt32>(line.size()), &written);
}

// Reads one reply line; a reply that does not end within the buffer is refused and what follows
// it dropped (within bounds: an instrument that keeps sending must not hold the program).
std::int32_t read_line(int vi, std::string* reply) {
    std::array<char, 256> buffer{};
    ViUInt32 got = 0;
    ViStatus status = viRead(static_cast<ViSession>(vi), reinterpret_cast<unsigned char*>(buffer.data()),
                             buffer.size(), &got);
    if (status < 0) return status;
    // viRead returns VI_SUCCESS_MAX_CNT when it stopped because all 256 bytes were filled.
    if (status == VI_SUCCESS_MAX_CNT) {
        viFlush(static_cast<ViSession>(vi), VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
        return KE2015_ERROR_REPLY_TOO_LONG;
    }
    // The reply keeps its terminating characters; scan_reading skips trailing spaces, CR and LF.
    reply->assign(buffer.data(), got);
    return VI_SUCCESS;
}

// The first value of a reading reply ("+1.23456789E+02" or with further elements after ','). The
// reading is passed on as a float: a value beyond its range (the instrument's overflow is
// +9.9E37) is no reading.
bool scan_reading(const std::string& reply, double* value) {
    // An embedded NUL would end the c_str view early and hide the text after it from the final
    // check, so such replies are refused outright.
    if (reply.find('\0') != std::string::npos) return false;
    // Without a comma, find gives npos and substr then takes the whole reply.
    std::string first = reply.substr(0, reply.find(','));
    const char* begin = first.c_str();
    while (*begin == ' ')
        ++begin;
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // Refuses text with no number, infinities, NaN and magnitudes a float cannot hold; for example
    // "+1.0E+39" is refused, while "+1.23E+02" passes.
    if (end == begin || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
    while (*end == ' ' || *end == '\r' || *end == '\n')
        ++end;
    // Keithley readings may carry a unit suffix (NOHM4W).
    while (std::isalpha(static_cast<unsigned char>(*end)))
        ++end;
    // Only trailing whitespace and letters may follow the number: "+1.2E+02OHM\r\n" is accepted,
    // while "+1.2E+02 5" is refused.
    if (*end != '\0') return false;
    *value = v;
    return true;
}

} // namespace

std::int32_t Ke2015_Init(const char* resource, int reset, int* vi) {
    // vi is checked first and then cleared before any other check, so a failed open never leaves a
    // stale handle in it.
    if (!vi) return KE2015_ERROR_PARAMETER + 2;
    *vi = 0;
    if (reset != 0 && reset != 1) return KE2015_ERROR_PARAMETER + 1;
    ViSession rm = VI_NULL, instr = VI_NULL;
    ViStatus status = viOpenDefaultRM(&rm);
    if (status < 0) return status;
    status = viOpen(rm, resource, VI_NULL, VI_NULL, &instr);
    // Each step runs only while status is non-negative, so the first failure skips the remaining
    // steps and falls through to the cleanup below.
    if (status >= 0) status = viSetAttribute(instr, VI_ATTR_TMO_VALUE, kTimeoutMs);
    std::string id;
    if (status >= 0) status = send(static_cast<int>(instr), "*IDN?");
    if (status >= 0) status = read_line(static_cast<int>(instr), &id);
    // The identity reply must contain the expected upper-case maker name, or the open fails even
    // though the session works.
    if (status >= 0 && id.find("KEITHLEY") == std::string::npos) status = KE2015_ERROR_ID_QUERY;
    // Resets, clears status, stops continuous triggering, selects immediate triggering and limits
    // replies to the reading element, so :READ? returns just the value.
    if (status >= 0 && reset)
        status = send(static_cast<int>(instr), "*RST;*CLS;:INIT:CONT OFF;:TRIG:SOUR IMM;:FORM:ELEM READ");
    // On any failure both handles are closed and nothing is recorded, so *vi stays 0.
    if (status < 0) {
        if (instr != VI_NULL) viClose(instr);
        viClose(rm);
        return status;
    }
    std::lock_guard lock(managers_mutex);
    managers[instr] = rm;
    *vi = static_cast<int>(instr);
    return VI_SUCCESS;
}

std::int32_t Ke2015_SendInstrData(int vi, const char* text) {
    if (!text) return KE2015_ERROR_PARAMETER + 1;
    return send(vi, text);
}

// Reads raw bytes, at most count of them, with no terminator added. *read gets viRead's byte count
// even on failure, and warning statuses such as VI_SUCCESS_MAX_CNT collapse to VI_SUCCESS.
std::int32_t Ke2015_ReadInstrData(int vi, int count, char* buffer, int* read) {
    if (read) *read = 0;
    if (count < 0) return KE2015_ERROR_PARAMETER + 1;
    if (!buffer) return KE2015_ERROR_PARAMETER + 2;
    ViUInt32 got = 0;
    ViStatus status = viRead(static_cast<ViSession>(vi), reinterpret_cast<unsigned char*>(buffer),
                             static_cast<ViUInt32>(count), &got);
    if (read) *read = static_cast<int>(got);
    return status < 0 ? status : VI_SUCCESS;
}

std::int32_t Ke2015_ConfigureOhms4w(int vi, double range, double nplc, int digits, int filter,
                                    int filterCount, int autoRange) {
    // The negated form also rejects NaN, which fails every comparison.
    if (!(range >= 0 && range <= 1e8)) return KE2015_ERROR_PARAMETER + 1;
    if (!(nplc >= 0.01 && nplc <= 10)) return KE2015_ERROR_PARAMETER + 2;
    if (digits < 4 || digits > 7) return KE2015_ERROR_PARAMETER + 3;
    if (filter != 0 && filter != 1) return KE2015_ERROR_PARAMETER + 4;
    if (filterCount < 1 || filterCount > 100) return KE2015_ERROR_PARAMETER + 5;
    if (autoRange != 0 && autoRange != 1) return KE2015_ERROR_PARAMETER + 6;
    char command[256];
    // For example nplc 1, digits 6, filter 1 and count 10 give ":SENS:FUNC 'FRES';:SENS:FRES:NPLC
    // 1;:SENS:FRES:DIG 6;:SENS:FRES:AVER:STAT ON;:SENS:FRES:AVER:COUN 10;".
    std::snprintf(command, sizeof command,
                  ":SENS:FUNC 'FRES';:SENS:FRES:NPLC %g;:SENS:FRES:DIG %d;:SENS:FRES:AVER:STAT %s;"
                  ":SENS:FRES:AVER:COUN %d;",
                  nplc, digits, filter ? "ON" : "OFF", filterCount);
    std::string line = command;
    char rangeText[64];
    std::snprintf(rangeText, sizeof rangeText, ":SENS:FRES:RANG %g", range);
    // With autoRange set, the range argument is validated but not sent; otherwise range 1000
    // appends ":SENS:FRES:RANG 1000".
    line += autoRange ? ":SENS:FRES:RANG:AUTO ON" : rangeText;
    return send(vi, line);
}

std::int32_t Ke2015_Read(int vi, std::int32_t* count, float* reading) {
    if (!count) return KE2015_ERROR_PARAMETER + 1;
    if (!reading) return KE2015_ERROR_PARAMETER + 2;
    *count = 0;
    // A reply that came after its time-out would otherwise be taken for this reading.
    viFlush(static_cast<ViSession>(vi), VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
    std::int32_t status = send(vi, ":READ?");
    if (status < 0) return status;
    std::string reply;
    status = read_line(vi, &reply);
    if (status < 0) return status;
    double v = 0;
    // On an unparsable reply, count stays 0 and reading is left untouched.
    if (!scan_reading(reply, &v)) return KE2015_ERROR_INTERPRET;
    *count = 1;
    *reading = static_cast<float>(v);
    return VI_SUCCESS;
}

// VISA's own description is tried first; the driver's codes are described here only when
// viStatusDesc does not succeed. text must hold 256 bytes.
std::int32_t Ke2015_errorMessage(int vi, std::int32_t status, char* text) {
    if (!text) return KE2015_ERROR_PARAMETER + 2;
    if (viStatusDesc(static_cast<ViSession>(vi), status, text) == VI_SUCCESS) return VI_SUCCESS;
    const auto code = static_cast<std::uint32_t>(status);
    // Codes 0xBFFC0001 through 0xBFFC0008 print their offset from 0xBFFC0000, so 0xBFFC0003 gives
    // "Parameter 3 out of range".
    if (code >= 0xBFFC0001u && code <= 0xBFFC0008u)
        std::snprintf(text, 256, "ERROR: Parameter %u out of range", code - 0xBFFC0000u);
    else if (status == KE2015_ERROR_ID_QUERY)
        std::snprintf(text, 256, "ERROR: Identification query failed");
    else if (status == KE2015_ERROR_INTERPRET)
        std::snprintf(text, 256, "ERROR: Interpreting the instrument's response");
    else if (status == KE2015_ERROR_REPLY_TOO_LONG)
        std::snprintf(text, 256, "ERROR: Reply too long");
    else
        std::snprintf(text, 256, "Unknown Error 0x%08X", code);
    return VI_SUCCESS;
}

std::int32_t Ke2015_ErrorQuery(int vi, int* code, char* text) {
    if (!code) return KE2015_ERROR_PARAMETER + 1;
    if (!text) return KE2015_ERROR_PARAMETER + 2;
    // text must hold the 256 bytes passed as the limit.
    return qvvisa::query_error_queue(static_cast<ViSession>(vi), code, text, 256);
}

// The instrument session is closed first and its status returned; the manager's close result is
// ignored, and a session without an entry closes only itself.
std::int32_t Ke2015_close(int vi) {
    ViStatus status = viClose(static_cast<ViSession>(vi));
    std::lock_guard lock(managers_mutex);
    auto it = managers.find(static_cast<ViSession>(vi));
    if (it != managers.end()) {
        viClose(it->second);
        managers.erase(it);
    }
    return status;
}
