// A VISA library as a vendor would install it, for the test of the run-time loading: it opens
// anything and says who it is.
#include <cstdio>
#include <cstring>

#include "visa/visa.h"

// Exports each function with C linkage and default visibility, so the run-time loader can find it
// by its VISA name.
#define FAKE extern "C" __attribute__((visibility("default")))

namespace {
// Holds the resource name from the last viOpen. viRead echoes it, which shows the loading test
// what was opened.
char last_resource[256] = "";
}

// A fixed manager number, 777, that the loading test checks.
FAKE ViStatus viOpenDefaultRM(ViSession* rm) {
    *rm = 777;
    return VI_SUCCESS;
}
FAKE ViStatus viOpen(ViSession, const char* resource, ViAccessMode, ViUInt32, ViSession* vi) {
    // Copies at most 255 characters of the name.
    std::snprintf(last_resource, sizeof last_resource, "%s", resource);
    *vi = 778;
    return VI_SUCCESS;
}
FAKE ViStatus viClose(ViObject) {
    return VI_SUCCESS;
}
FAKE ViStatus viSetAttribute(ViObject, ViAttr, ViAttrState) {
    return VI_SUCCESS;
}
FAKE ViStatus viGetAttribute(ViObject, ViAttr, void*) {
    return VI_SUCCESS;
}
FAKE ViStatus viSetBuf(ViSession, ViUInt16, ViUInt32) {
    return VI_SUCCESS;
}
FAKE ViStatus viFlush(ViSession, ViUInt16) {
    return VI_SUCCESS;
}
FAKE ViStatus viWrite(ViSession, const unsigned char*, ViUInt32 count, ViUInt32* written) {
    *written = count;
    return VI_SUCCESS;
}
FAKE ViStatus viRead(ViSession, unsigned char* buffer, ViUInt32 count, ViUInt32* got) {
    *got =
        static_cast<ViUInt32>(std::snprintf(reinterpret_cast<char*>(buffer), count, "%s\n", last_resource));
    // Reports the read as ended by the termination character.
    return VI_SUCCESS_TERM_CHAR;
}
FAKE ViStatus viStatusDesc(ViObject, ViStatus, char* text) {
    std::snprintf(text, 256, "fake VISA");
    return VI_SUCCESS;
}
