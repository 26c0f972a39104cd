// A DMM on the virtual bench, behind the plug-in DMM contract. It reads the resistance between
// its terminals from the bench, in one of two ranges: the low range (4-wire, 300 ohm full scale,
// for path and contact measurements; anything above reads as over range) and the high range
// (auto range, for the adapter's check resistor). Each session starts in the low range.
//
// Resource: "bench" for the bench's first DMM, "benchN" for DMM number N of the bench file;
// any other text means the first DMM too (the program's default resource is "Dev2").
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "switchbench/bench.h"

#define QVBENCHDMM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr double LOW_RANGE_FULL_SCALE = 300.0;
constexpr double OVERRANGE = 1e99;
constexpr int MAX_SESSIONS = 8;

struct Session {
    bool open = false;
    int dmm = 0;
    bool highRange = false;
};
std::array<Session, MAX_SESSIONS + 1> sessions; // index 0 unused: 0 is never a valid session

int dmm_number(const char* resource) {
    std::string r = resource ? resource : "";
    if (r.rfind("bench", 0) != 0) return 0;
    std::string digits = r.substr(5);
    if (digits.empty() || digits.size() > 3) return 0;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stoi(digits);
}

Session* session_of(int session) {
    if (session < 1 || session > MAX_SESSIONS || !sessions[session].open) return nullptr;
    return &sessions[session];
}

} // namespace

QVBENCHDMM_EXPORT int init_DMM_custom(const char* resource, char* id, int* session) {
    if (!id || !session) return -1;
    if (std::string why = qvbench::load_from_environment(); !why.empty()) {
        std::snprintf(id, 100, "VIRTUAL BENCH DMM: %s", why.c_str());
        return -2;
    }
    for (int s = 1; s <= MAX_SESSIONS; ++s) {
        if (sessions[s].open) continue;
        sessions[s] = {true, dmm_number(resource), false};
        *session = s;
        std::snprintf(id, 100, "VIRTUAL BENCH DMM %d", sessions[s].dmm);
        return 0;
    }
    return -3;
}

QVBENCHDMM_EXPORT int read_DMM_custom(int session, double* ohms) {
    Session* s = session_of(session);
    if (!s || !ohms) return -1;
    double r = qvbench::dmm_reading(s->dmm);
    if (!std::isfinite(r) || r < 0) r = OVERRANGE;
    if (!s->highRange && r > LOW_RANGE_FULL_SCALE) r = OVERRANGE;
    *ohms = r;
    return 0;
}

QVBENCHDMM_EXPORT int setrange_DMM_custom(int session, int code) {
    Session* s = session_of(session);
    if (!s || (code != 0 && code != 1)) return -1;
    s->highRange = code == 1;
    return 0;
}

QVBENCHDMM_EXPORT int close_DMM_custom(int session) {
    Session* s = session_of(session);
    if (!s) return -1;
    *s = {};
    return 0;
}
