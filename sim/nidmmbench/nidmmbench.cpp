// A stand-in NI-DMM library over the virtual bench: the calls the program makes, for the models
// 4060, 4065, 4070, 4071 and 4072 named by bench-file "dmms" entries:
//
//   {"nidmm": "4070", "resource": "Dev1", "module": "PXI0::10::INSTR" (optional)}
//
// It reads the resistance between the DMM terminals of the bench in 4-wire resistance, fixed or
// auto range; a reading over range returns the over-range warning. Every call is logged
// (qvnidmm_bench_log) so tests can check what the program asked for.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "switchbench/bench.h"

// C linkage and default visibility make each entry point findable under its plain name when the
// library is loaded.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Status values returned to callers: the first is positive (a warning) and the rest are negative
// as 32-bit values; niDMM_error_message has texts for exactly the first four.
constexpr std::int32_t kWarnOverRange = 0x3FFA4001;
constexpr std::int32_t kErrRsrcNotFound = static_cast<std::int32_t>(0xBFFF0011);
constexpr std::int32_t kErrInvSession = static_cast<std::int32_t>(0xBFFF000E);
constexpr std::int32_t kErrAttr = static_cast<std::int32_t>(0xBFFA0012);
constexpr std::int32_t kErrUnknownStatus = static_cast<std::int32_t>(0xBFFA0009);
// Requested ranges round up to these; range_for(2500) gives 1e4, and anything above 1e8 gives 1e8.
constexpr std::array<double, 7> kRanges{1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// range is -1 in auto range and -2 in fixed range, where fixedRange holds the full scale; setting
// -2 directly keeps the previous fixedRange.
struct Session {
    bool open = false;
    int dmm = 0;
    std::string model;
    double range = -1.0; // -1 auto
    double fixedRange = 1e3;
    double aperture = 0.1;
};

// Guards sessions and calls; niDMM_error_message does not lock because it touches neither.
std::mutex mutex;
// Slots 1 to 8 are handles; 0 never is, which is why niDMM_init writes 0 before it can fail.
std::array<Session, 9> sessions; // 0 unused
std::deque<std::string> calls;   // the latest only: a soak or a continuous run must not keep them all

// The caller holds mutex; only the latest 4096 calls are kept, and the oldest is dropped first.
void log(std::string call) {
    calls.push_back(std::move(call));
    if (calls.size() > 4096) calls.pop_front();
}

// Null for handle 0, an out-of-range handle or a closed slot.
Session* session(std::uint32_t vi) {
    return vi >= 1 && vi < sessions.size() && sessions[vi].open ? &sessions[vi] : nullptr;
}

double range_for(double value) {
    for (double r : kRanges)
        if (value <= r) return r;
    return kRanges.back();
}

// Short %g form: 1000 gives "1000" and 0.000001 gives "1e-06".
std::string text(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%g", v);
    return t;
}

} // namespace

EXPORT std::int32_t niDMM_init(const char* resource, std::uint16_t idQuery, std::uint16_t reset,
                               std::uint32_t* vi) {
    std::lock_guard lock(mutex);
    const std::string name = resource ? resource : "";
    // Logged before any check, so failed calls appear in the log too; idQuery and reset are only
    // logged.
    log("niDMM_init(" + name + "," + std::to_string(idQuery) + "," + std::to_string(reset) + ")");
    if (!vi) return kErrInvSession;
    *vi = 0;
    // Any failure to load the bench is reported as resource not found.
    if (!qvbench::load_from_environment().empty()) return kErrRsrcNotFound;
    const auto dmms = qvbench::dmms();
    // The first entry whose string "resource" equals the name exactly and whose "nidmm" is a
    // string gets the first free slot. Its position in the dmms list selects the bench reading,
    // and "4070" gives model "NI PXI-4070". With all eight slots busy, the result is resource not
    // found.
    for (std::size_t i = 0; i < dmms.size(); ++i) {
        const auto& e = dmms[i];
        if (!e.is_object() || !e.contains("nidmm") || !e.contains("resource") || !e["resource"].is_string() ||
            e["resource"].get<std::string>() != name || !e["nidmm"].is_string())
            continue;
        for (std::uint32_t s = 1; s < sessions.size(); ++s) {
            if (sessions[s].open) continue;
            sessions[s] = Session{true, static_cast<int>(i), "NI PXI-" + e["nidmm"].get<std::string>()};
            *vi = s;
            return 0;
        }
    }
    return kErrRsrcNotFound;
}

EXPORT std::int32_t niDMM_GetAttributeViString(std::uint32_t vi, const char*, std::int32_t attribute,
                                               std::int32_t size, char* value) {
    std::lock_guard lock(mutex);
    log("niDMM_GetAttributeViString(" + std::to_string(attribute) + "," + std::to_string(size) + ")");
    Session* s = session(vi);
    if (!s) return kErrInvSession;
    if (!value || size <= 0) return kErrAttr;
    std::string v;
    // Only two string attributes are answered: one returns the session's model, the other a fixed
    // text; snprintf cuts the copy to size - 1 characters.
    if (attribute == 1050512)
        v = s->model;
    else if (attribute == 1050551)
        v = "VIRTUAL BENCH NI-DMM 1.0";
    else
        return kErrAttr;
    std::snprintf(value, static_cast<std::size_t>(size), "%s", v.c_str());
    return 0;
}

EXPORT std::int32_t niDMM_GetAttributeViReal64(std::uint32_t vi, const char*, std::int32_t attribute,
                                               double* value) {
    std::lock_guard lock(mutex);
    log("niDMM_GetAttributeViReal64(" + std::to_string(attribute) + ")");
    Session* s = session(vi);
    if (!s) return kErrInvSession;
    if (!value) return kErrAttr;
    // Reads back -1 in auto range and the fixed full scale otherwise, so -2 is never returned.
    if (attribute == 1250002)
        *value = s->range == -1.0 ? -1.0 : s->fixedRange;
    else if (attribute == 1250321)
        *value = s->aperture;
    else
        return kErrAttr;
    return 0;
}

EXPORT std::int32_t niDMM_SetAttributeViReal64(std::uint32_t vi, const char*, std::int32_t attribute,
                                               double value) {
    std::lock_guard lock(mutex);
    log("niDMM_SetAttributeViReal64(" + std::to_string(attribute) + "," + text(value) + ")");
    Session* s = session(vi);
    if (!s) return kErrInvSession;
    switch (attribute) {
    case 1250002:
        // -1 and -2 are stored as given; a positive value rounds up by range_for (150 gives 1e3);
        // zero and other negatives are rejected.
        if (value == -1.0 || value == -2.0)
            s->range = value;
        else if (value > 0)
            s->range = -2.0, s->fixedRange = range_for(value);
        else
            return kErrAttr;
        return 0;
    case 1250321:
        // Refused for models whose name contains "4060"; other models store any value unchecked.
        if (s->model.find("4060") != std::string::npos) return kErrAttr;
        s->aperture = value;
        return 0;
    case 1250333:
        // Only 50.0 or 60.0 is accepted, and nothing is stored.
        return value == 50.0 || value == 60.0 ? 0 : kErrAttr;
    default:
        return kErrAttr;
    }
}

EXPORT std::int32_t niDMM_SetAttributeViInt32(std::uint32_t vi, const char*, std::int32_t attribute,
                                              std::int32_t value) {
    std::lock_guard lock(mutex);
    log("niDMM_SetAttributeViInt32(" + std::to_string(attribute) + "," + std::to_string(value) + ")");
    // Any Int32 attribute is accepted for an open session and only logged.
    return session(vi) ? 0 : kErrInvSession;
}

// Shared by both configure entry points. Only functions 101 and 4 pass, and resolution is only
// logged. Any range except -1 selects fixed range through range_for, so 0 or -2 gives 1e2.
static std::int32_t configure(const char* name, std::uint32_t vi, std::int32_t function, double range,
                              double resolution) {
    std::lock_guard lock(mutex);
    log(std::string(name) + "(" + std::to_string(function) + "," + text(range) + "," + text(resolution) +
        ")");
    Session* s = session(vi);
    if (!s) return kErrInvSession;
    if (function != 101 && function != 4) return kErrAttr; // resistance only
    if (range == -1.0)
        s->range = -1.0;
    else
        s->range = -2.0, s->fixedRange = range_for(range);
    return 0;
}

EXPORT std::int32_t niDMM_ConfigureMeasurement(std::uint32_t vi, std::int32_t function, double range,
                                               double resolution) {
    return configure("niDMM_ConfigureMeasurement", vi, function, range, resolution);
}

EXPORT std::int32_t niDMM_ConfigureMeasurementAbsolute(std::uint32_t vi, std::int32_t function, double range,
                                                       double resolution) {
    return configure("niDMM_ConfigureMeasurementAbsolute", vi, function, range, resolution);
}

EXPORT std::int32_t niDMM_Read(std::uint32_t vi, std::int32_t maxTime, double* reading) {
    std::lock_guard lock(mutex);
    log("niDMM_Read(" + std::to_string(maxTime) + ")");
    Session* s = session(vi);
    if (!s) return kErrInvSession;
    if (!reading) return kErrAttr;
    double r = qvbench::dmm_reading(s->dmm);
    // Full scale is 1e8 in auto range. Readings more than 5% above full scale are over range: with
    // fixed 1e3, 1049 is returned and 1051 gives NaN with the warning.
    const double full = s->range == -1.0 ? kRanges.back() : s->fixedRange;
    if (!std::isfinite(r) || r < 0 || r > 1.05 * full) {
        *reading = std::nan("");
        return kWarnOverRange;
    }
    *reading = r;
    return 0;
}

EXPORT std::int32_t niDMM_Abort(std::uint32_t vi) {
    std::lock_guard lock(mutex);
    log("niDMM_Abort()");
    // Nothing is running to abort; this only checks the handle.
    return session(vi) ? 0 : kErrInvSession;
}

EXPORT std::int32_t niDMM_close(std::uint32_t vi) {
    std::lock_guard lock(mutex);
    log("niDMM_close()");
    Session* s = session(vi);
    if (!s) return kErrInvSession;
    *s = Session{};
    return 0;
}

EXPORT std::int32_t niDMM_error_message(std::uint32_t, std::int32_t status, char* message) {
    const char* text = status == kWarnOverRange     ? "Over range."
                       : status == kErrRsrcNotFound ? "The resource is not on the virtual bench."
                       : status == kErrInvSession   ? "The session is not open."
                       : status == kErrAttr         ? "The attribute or its value is not valid."
                                                    : nullptr;
    if (!text || !message) return kErrUnknownStatus;
    // Always allows up to 256 bytes including the NUL, so the caller's buffer must hold that many;
    // unknown statuses and a null buffer give kErrUnknownStatus.
    std::snprintf(message, 256, "%s", text);
    return 0;
}

// For tests: the calls made since the last clear, one per line.
EXPORT int qvnidmm_bench_log(char* text, int size) {
    std::lock_guard lock(mutex);
    std::string all;
    for (const auto& c : calls)
        all += c + "\n";
    if (text && size > 0) std::snprintf(text, static_cast<std::size_t>(size), "%s", all.c_str());
    // Returns the full length even when the copy was cut, so a caller can pass size 0 first, then
    // allocate length + 1.
    return static_cast<int>(all.size());
}

EXPORT void qvnidmm_bench_clear_log() {
    std::lock_guard lock(mutex);
    // Clears only the call log; open sessions are not affected.
    calls.clear();
}
