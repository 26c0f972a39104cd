/*
 * Implements a small SCPI driver for the 34401A and 34410A on top of VISA. hp34401a_init opens a
 * resource manager and an instrument session, sets timeout and buffering, and can check the
 * identity and reset; it records the pair in `managers` so that hp34401a_close shuts both.
 * hp34401a_setIdentity marks 34401A sessions in only_def_autorange, which hp34401a_conf reads when
 * it builds an autorange CONFigure command. hp34401a_singleMeas triggers and fetches one reading
 * and parses it with scan_number. hp34401a_errorMessage prefers VISA's own text, then own_text,
 * then a parameter-range pattern.
 */
#include "dmm/hp34401a.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <fmt/printf.h>

namespace {

// Applied at open and again by hp34401a_reset.
constexpr ViUInt32 kTimeoutMs = 10000;
constexpr ViUInt32 kBufferSize = 4000;

// The resource manager session behind each instrument session, closed with it.
std::map<ViSession, ViSession> managers;

// Indexed by the function code 0..10 of hp34401a_conf; for example, 6 gives "FRES". Codes 9 and 10
// get no range or resolution.
constexpr std::array<const char*, 11> functions{"VOLT:AC", "VOLT", "VOLT:RAT", "CURR:AC", "CURR", "RES",
                                                "FRES",    "FREQ", "PER",      "CONT",    "DIOD"};
// Indexed by the resolution code 0..2 of hp34401a_conf.
constexpr std::array<const char*, 3> resolutions{"MAX", "DEF", "MIN"};
// The range each function accepts (the instrument's own limits); ratio, continuity and diode
// take none.
constexpr std::array<std::array<double, 2>, 9> range_limits{{{0.0, 750.0},
                                                             {0.0, 1000.0},
                                                             {0.0, 0.0},
                                                             {0.0, 3.0},
                                                             {0.0, 3.0},
                                                             {0.0, 1e8},
                                                             {0.0, 1e8},
                                                             {3.0, 300000.0},
                                                             {3.33e-6, 0.333}}};

ViStatus write_text(ViSession vi, const std::string& text) {
    ViUInt32 written = 0;
    return viWrite(vi, reinterpret_cast<const unsigned char*>(text.data()),
                   static_cast<ViUInt32>(text.size()), &written);
}

// Sessions whose instrument is a 34401A: its CONFigure knows no AUTO, DEF selects autorange.
std::set<ViSession> only_def_autorange;

// One finite number and nothing else but blanks and line ends; NUL bytes are not part of a
// reading, and "INF" or "NAN" is no reading (the instrument's overload is +9.9E+37).
bool scan_number(const char* text, std::size_t length, double* value) {
    // viRead data carries no terminator, so the bytes are copied into a string before strtod runs.
    if (std::memchr(text, '\0', length)) return false;
    std::string s(text, length);
    const char* begin = s.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // strtod accepts "INF" and "NAN", which isfinite then rejects. For example, "+1.234E+02\r\n"
    // gives 123.4, "+9.9E+37" is finite and accepted, and "1.0,2.0" fails at the trailing check.
    if (end == begin || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (*end != '\0') return false;
    *value = v;
    return true;
}

// Returns null for statuses this driver has no text for.
const char* own_text(ViStatus status) {
    static const std::map<ViStatus, const char*> texts{
        {0x3FFC0101, "WARNING: ID Query not supported"},
        {0x3FFC0102, "WARNING: Reset not supported"},
        {0x3FFC0103, "WARNING: Self-test not supported"},
        {0x3FFC0104, "WARNING: Error Query not supported"},
        {0x3FFC0105, "WARNING: Revision Query not supported"},
        {static_cast<ViStatus>(0xBFFC0011), "ERROR: Identification query failed"},
        {static_cast<ViStatus>(0xBFFC0012), "ERROR: Interpreting instrument response"},
        {static_cast<ViStatus>(0xBFFC0800), "ERROR: Opening the specified file"},
        {static_cast<ViStatus>(0xBFFC0801), "ERROR: Writing to the specified file"},
        {static_cast<ViStatus>(0xBFFC0802), "ERROR: Security code too long"},
        {static_cast<ViStatus>(0xBFFC0803), "ERROR: Interpreting the instrument's response"},
        {static_cast<ViStatus>(0xBFFC0805), "ERROR: STAMP TOO LONG"},
        {static_cast<ViStatus>(0xBFFC0806), "ERROR: Data outoff range."},
        {HP34401A_ERROR_REPLY_TOO_LONG, "ERROR: Reply too long"},
    };
    auto it = texts.find(status);
    return it == texts.end() ? nullptr : it->second;
}

} // namespace

ViStatus hp34401a_init(const char* resource, int idQuery, int reset, ViSession* vi) {
    // A null out-pointer is refused before anything is opened.
    if (!vi) return static_cast<ViStatus>(0xBFFC0004);
    *vi = VI_NULL;
    ViSession rm = VI_NULL, instr = VI_NULL;
    ViStatus status = viOpenDefaultRM(&rm);
    if (status < 0) return status;
    status = viOpen(rm, resource, VI_NULL, VI_NULL, &instr);
    // Each step runs only while every earlier one succeeded, so the first negative status goes
    // straight to cleanup.
    if (status >= 0) status = viSetAttribute(instr, VI_ATTR_TMO_VALUE, kTimeoutMs);
    if (status >= 0) status = viSetBuf(instr, VI_READ_BUF | VI_WRITE_BUF, kBufferSize);
    if (status >= 0) status = viSetAttribute(instr, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS);
    if (status >= 0) status = viSetAttribute(instr, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS);
    if (status >= 0 && idQuery) {
        char id[256] = "";
        int count = 0;
        status = hp34401a_writeInstrData(instr, "*IDN?\r\n");
        // At most 255 bytes land in the zeroed 256-byte buffer, so `id` stays terminated for
        // strstr.
        if (status >= 0) status = hp34401a_readInstrData(instr, sizeof id - 1, id, &count);
        // The model may appear anywhere in the reply; a reply with neither model name fails the
        // identification.
        if (status >= 0 && !std::strstr(id, "34401A") && !std::strstr(id, "34410A"))
            status = static_cast<ViStatus>(0xBFFC0011);
    }
    if (status >= 0 && reset) status = hp34401a_reset(instr);
    // On failure both sessions are closed and *vi stays VI_NULL.
    if (status < 0) {
        if (instr != VI_NULL) viClose(instr);
        viClose(rm);
        return status;
    }
    managers[instr] = rm;
    *vi = instr;
    return VI_SUCCESS;
}

ViStatus hp34401a_reset(ViSession vi) {
    ViStatus status = write_text(vi, "*CLS\r\n");
    if (status < 0) return status;
    return viSetAttribute(vi, VI_ATTR_TMO_VALUE, kTimeoutMs);
}

ViStatus hp34401a_conf(ViSession vi, int function, int autoRange, double range, int resolution) {
    // Checks run in the order function, autoRange, range, resolution. The low digit of each
    // refusal status matches the parameter number that hp34401a_errorMessage prints, 2 to 5, when
    // VISA has no text for it.
    if (function < 0 || function > 10) return static_cast<ViStatus>(0xBFFC0002);
    if (autoRange != 0 && autoRange != 1) return static_cast<ViStatus>(0xBFFC0003);
    // Only fixed ranges are checked, and only for functions 0..8 other than ratio.
    if (autoRange == 0 && function < 9 && function != 2) {
        const auto& limit = range_limits[static_cast<std::size_t>(function)];
        // The negated test also refuses NaN. For example, function 6 with range 200.0 lies within
        // 0..1e8 and passes.
        if (!(range >= limit[0] && range <= limit[1])) return static_cast<ViStatus>(0xBFFC0004);
    }
    if (resolution < 0 || resolution > 2) return static_cast<ViStatus>(0xBFFC0005);
    const char* f = functions[static_cast<std::size_t>(function)];
    const char* r = resolutions[static_cast<std::size_t>(resolution)];
    std::string command;
    // For example, function 6, autoRange 0, range 200, resolution 0 gives ":CONF:FRES
    // 200.000000,MAX\r\n", and autorange on a marked 34401A with resolution 1 gives ":CONF:FRES
    // DEF,DEF\r\n".
    if (function >= 9)
        command = fmt::sprintf(":CONF:%s\r\n", f);
    else if (autoRange == 1)
        command = fmt::sprintf(":CONF:%s %s,%s\r\n", f, only_def_autorange.count(vi) ? "DEF" : "AUTO", r);
    else
        command = fmt::sprintf(":CONF:%s %f,%s\r\n", f, range, r);
    return write_text(vi, command);
}

ViStatus hp34401a_singleMeas(ViSession vi, double* value) {
    // A reply that came after its time-out would otherwise be taken for this reading.
    viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
    ViStatus status = write_text(vi, ":INIT;:FETC?\r\n");
    if (status < 0) return status;
    std::array<char, 256> reply{};
    ViUInt32 got = 0;
    // VI_SUCCESS_MAX_CNT means all 256 bytes were filled before the reply ended.
    status = viRead(vi, reinterpret_cast<unsigned char*>(reply.data()), reply.size(), &got);
    if (status < 0) return status;
    if (status == VI_SUCCESS_MAX_CNT) {
        // Whatever follows is dropped (within bounds), so that the next reply starts clean.
        viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
        return HP34401A_ERROR_REPLY_TOO_LONG;
    }
    double v = 0;
    // A null `value` is reported as an interpretation error, after the reply has already been
    // read.
    if (!value || !scan_number(reply.data(), got, &v)) return HP34401A_ERROR_INTERPRET;
    *value = v;
    return VI_SUCCESS;
}

void hp34401a_setIdentity(ViSession vi, const char* idn) {
    // "<maker>,<model>,<serial>,<firmware>": the model is the second field.
    std::string id = idn ? idn : "";
    const auto comma = id.find(',');
    std::string model = comma == std::string::npos ? std::string() : id.substr(comma + 1);
    model = model.substr(0, model.find(','));
    if (model == "34401A")
        only_def_autorange.insert(vi);
    else
        only_def_autorange.erase(vi);
}

ViStatus hp34401a_errorQuery(ViSession vi, int* code, char* text) {
    // Callers' `text` must hold 256 bytes, the size passed on.
    return qvvisa::query_error_queue(vi, code, text, 256);
}

ViStatus hp34401a_writeInstrData(ViSession vi, const char* text) {
    return write_text(vi, text ? text : "");
}

// The reply is not NUL-terminated here; callers pass a zeroed buffer one byte larger than `count`.
// *read is zeroed first, so it is defined even when the arguments are refused.
ViStatus hp34401a_readInstrData(ViSession vi, int count, char* buffer, int* read) {
    if (read) *read = 0;
    if (!buffer || count < 0) return static_cast<ViStatus>(0xBFFC0003);
    ViUInt32 got = 0;
    ViStatus status =
        viRead(vi, reinterpret_cast<unsigned char*>(buffer), static_cast<ViUInt32>(count), &got);
    if (read) *read = static_cast<int>(got);
    return status;
}

ViStatus hp34401a_errorMessage(ViSession vi, ViStatus status, char* text) {
    if (!text) return static_cast<ViStatus>(0xBFFC0003);
    ViStatus known = viStatusDesc(vi, status, text);
    if (known == VI_SUCCESS) return VI_SUCCESS;
    if (const char* own = own_text(status)) {
        std::snprintf(text, 256, "%s", own);
    } else if ((static_cast<std::uint32_t>(status) & 0xFFFFFFF0u) == 0xBFFC0000u && (status & 0xF) >= 1 &&
               (status & 0xF) <= 8) {
        std::snprintf(text, 256, "ERROR: Parameter %d out of range", status & 0xF);
    } else {
        std::snprintf(text, 256, "Unknown Error 0x%08lX",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
    }
    // Once `text` is non-null, some text is always written and VI_SUCCESS returned.
    return VI_SUCCESS;
}

ViStatus hp34401a_close(ViSession vi) {
    // The instrument session is closed first, then its autorange mark is dropped, then its
    // resource manager is closed. The instrument's close status is what the caller gets back.
    ViStatus status = viClose(vi);
    only_def_autorange.erase(vi);
    auto it = managers.find(vi);
    if (it != managers.end()) {
        viClose(it->second);
        managers.erase(it);
    }
    return status;
}
