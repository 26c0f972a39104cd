// The SCPI DMM drivers against an instrument whose every answer comes from the input: the *IDN?
// answer, the readings and whatever else it sends end in a status, a reading or a refusal, never
// a crash, a hang or a read outside a buffer. The first byte picks the driver and its options.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dmm/hp34401a.h"
#include "fake_visa.h"
#include "ke2015/ke2015.h"

namespace {

constexpr int kReadings = 16;

void agilent(std::uint8_t options) {
    ViSession vi = VI_NULL;
    if (hp34401a_init("TCPIP0::127.0.0.1::5025::SOCKET", options & 2, options & 4, &vi) != VI_SUCCESS) return;
    hp34401a_setIdentity(vi, options & 16 ? "HEWLETT-PACKARD,34401A,0,11-5-2" : "Agilent,34410A,1,2");
    hp34401a_conf(vi, 6, options & 8 ? 1 : 0, 200.0, 0);
    int code = 0;
    std::array<char, 256> error{};
    if (hp34401a_errorQuery(vi, &code, error.data()) == VI_SUCCESS && !std::memchr(error.data(), '\0', error.size()))
        std::abort();
    for (int i = 0; i < kReadings; ++i) {
        double value = 0;
        ViStatus status = hp34401a_singleMeas(vi, &value);
        if (status == VI_SUCCESS && !std::isfinite(value)) std::abort();
        std::array<char, 256> text{};
        hp34401a_errorMessage(vi, status, text.data());
    }
    std::array<char, 101> reply{};
    int count = 0;
    hp34401a_readInstrData(vi, 100, reply.data(), &count);
    if (count < 0 || count > 100) std::abort();
    hp34401a_close(vi);
}

void keithley(std::uint8_t options) {
    int vi = 0;
    if (Ke2015_Init("ASRL1::INSTR", options & 2 ? 1 : 0, &vi) != VI_SUCCESS) return;
    Ke2015_ConfigureOhms4w(vi, 200.0, 1.0, 5, 0, 1, options & 8 ? 1 : 0);
    int code = 0;
    std::array<char, 256> error{};
    if (Ke2015_ErrorQuery(vi, &code, error.data()) == VI_SUCCESS && !std::memchr(error.data(), '\0', error.size()))
        std::abort();
    for (int i = 0; i < kReadings; ++i) {
        std::int32_t count = 0;
        float reading = 0;
        std::int32_t status = Ke2015_Read(vi, &count, &reading);
        if (status == VI_SUCCESS && !std::isfinite(reading)) std::abort();
        std::array<char, 256> text{};
        Ke2015_errorMessage(vi, status, text.data());
    }
    std::array<char, 101> reply{};
    int count = 0;
    Ke2015_ReadInstrData(vi, 100, reply.data(), &count);
    if (count < 0 || count > 100) std::abort();
    Ke2015_close(vi);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fakevisa::answer_with(data + 1, size - 1);
    if (data[0] & 1)
        keithley(data[0]);
    else
        agilent(data[0]);
    return 0;
}
