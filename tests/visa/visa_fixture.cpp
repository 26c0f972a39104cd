/*
 * Sets up each VISA test on the built-in backend with a demo bench of one switch module and four
 * emulated meters. It also offers helpers to open a resource with a timeout, run a write-then-read
 * query and turn a status into text. SetUp must run first, since the helpers use the resource
 * manager session it opens; TearDown closes that session.
 */
#include "visa_fixture.h"

#include <cstdlib>

#include "switchbench/bench.h"

void VisaBench::SetUp() {
    // Both variables are set with overwrite 1, so a value from the surrounding environment is
    // replaced before the backend is reset and the bench is loaded.
    setenv("QVRLX_VISA_LIBRARY", "builtin", 1);
    setenv("QVRLX_BENCH", "demo", 1);
    qvvisa::reset_backend();
    // A time_scale of 0 on each emulated meter lets the instruments answer at once; load_text
    // reports success with an empty string.
    ASSERT_EQ(qvbench::load_text(R"({"modules": [{"resource": "PXI0::10::INSTR", "model": "KM-101-1",
        "serial": "1", "revision": "1.0"}],
      "dmms": [{"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::5025::SOCKET", "time_scale": 0},
               {"emulator": "2015", "resource": "ASRL1::INSTR", "time_scale": 0},
               {"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::inst0::INSTR", "time_scale": 0},
               {"emulator": "34410A", "resource": "TCPIP0::127.0.0.1::hislip0::INSTR", "time_scale": 0}]})"),
              "");
    ASSERT_EQ(qvscpi::start(), "");
    // Every one of the four meters starts the test with Fault::None, whatever fault an earlier
    // test set on it.
    qvscpi::set_fault(kTcpDmm, qvscpi::Fault::None);
    for (const char* r : {kSerialDmm, kVxiDmm, kHislipDmm})
        qvscpi::set_fault(r, qvscpi::Fault::None);
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
}

void VisaBench::TearDown() {
    viClose(rm);
}

ViSession VisaBench::open(const std::string& resource, ViUInt32 timeoutMs) {
    ViSession vi = VI_NULL;
    ViStatus status = viOpen(rm, resource.c_str(), 0, 0, &vi);
    // On failure the status text goes into the test's message, and vi may stay VI_NULL, in which
    // case the timeout is not set.
    EXPECT_EQ(status, VI_SUCCESS) << describe(status);
    if (vi) viSetAttribute(vi, VI_ATTR_TMO_VALUE, timeoutMs);
    return vi;
}

std::string VisaBench::query(ViSession vi, const std::string& command, ViStatus* status, ViUInt32 count) {
    ViUInt32 n = 0;
    EXPECT_EQ(viWrite(vi, reinterpret_cast<const unsigned char*>(command.data()),
                      static_cast<ViUInt32>(command.size()), &n),
              VI_SUCCESS);
    // The buffer holds count bytes and is then shrunk to the n that viRead reports. For example,
    // with count 256 and a 12-byte answer the result is 12 bytes; a longer answer is cut at count.
    std::string reply(count, '\0');
    ViStatus s = viRead(vi, reinterpret_cast<unsigned char*>(reply.data()), count, &n);
    if (status) *status = s;
    reply.resize(n);
    return reply;
}

std::string VisaBench::describe(ViStatus status) {
    char text[256] = "";
    // The session argument is VI_NULL, and the buffer starts empty, so the result is an empty
    // string if nothing is written into it.
    viStatusDesc(VI_NULL, status, text);
    return text;
}
