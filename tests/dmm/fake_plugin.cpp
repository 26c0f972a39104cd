// A plug-in DMM for the tests, built once per behaviour (FAKE_MODE):
//   1 good: readings 10.0, 10.5, 9.8, 10.2, 10.1, then 10.0 on; range codes are recorded
//   2 read fails (status 5)   3 reading NaN   4 reading +infinity   5 reading negative
//   6 no close_DMM_custom export   7 init fails
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#ifndef FAKE_MODE
#define FAKE_MODE 1
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int reads = 0;
}

EXPORT int init_DMM_custom(const char* resource, char* id, int* session) {
    if (FAKE_MODE == 7) return -1;
    std::snprintf(id, 100, "FAKE DMM mode %d on %s", FAKE_MODE, resource);
    *session = 42;
    reads = 0;
    return 0;
}

EXPORT int read_DMM_custom(int session, double* ohms) {
    if (session != 42) return -2;
    static const double script[] = {10.0, 10.5, 9.8, 10.2, 10.1};
    switch (FAKE_MODE) {
    case 2:
        *ohms = 0.0;
        return 5;
    case 3:
        *ohms = std::numeric_limits<double>::quiet_NaN();
        return 0;
    case 4:
        *ohms = std::numeric_limits<double>::infinity();
        return 0;
    case 5:
        *ohms = -3.0;
        return 0;
    default:
        *ohms = reads < 5 ? script[reads] : 10.0;
        ++reads;
        return 0;
    }
}

EXPORT int setrange_DMM_custom(int session, int code) {
    return session == 42 ? 100 + code : -2;
}

#if FAKE_MODE != 6
EXPORT int close_DMM_custom(int session) {
    return session == 42 ? 0 : -2;
}
#endif
