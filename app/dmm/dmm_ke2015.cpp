// The Keithley 20xx kind, through our Keithley driver (ke2015.h).
#include <array>
#include <cstdint>
#include <string>

#include "dmm/all_dmm_functions.h"
#include "dmm/library_errors.h"
#include "dmm/visa_dmm_errors.h"
#include "exec/ruv_sup.h"
#include "ke2015/ke2015.h"

namespace {

// 4-wire resistance, 200 ohm, 1 power-line cycle, 5 digits, no filter (count 1).
std::int32_t configure_ohms(int vi, int autoRange) {
    // `autoRange` is passed straight through, so setrange's code 0 keeps the fixed 200 ohm range
    // and code 1 hands the range to the instrument.
    return Ke2015_ConfigureOhms4w(vi, 200.0, 1.0, 5, 0, 1, autoRange);
}

// The lambda adapts Ke2015_ErrorQuery, which takes an int session, to the ViSession callback that
// visa_dmm_check_errors expects, casting in both directions.
int check_errors(int vi, const char* step) {
    return visa_dmm_check_errors(
        static_cast<ViSession>(vi),
        [](ViSession s, int* code, char* text) {
            return static_cast<int>(Ke2015_ErrorQuery(static_cast<int>(s), code, text));
        },
        step);
}

} // namespace

int init_DMM_KE2015() {
    if (dmm_init_banner("\nKeithley Series 2000\n")) return 1;
    LibraryErrorsAsStatus bracket;
    // Ke2015_Init writes the session straight into nDmm, so nDmm changes even when init fails.
    std::int32_t status = Ke2015_Init(DMM_resource, 1, &nDmm);
    if (status != 0) {
        std::array<char, 256> text{};
        Ke2015_errorMessage(0, status, text.data());
        return dmm_init_error("Initialization",
                              (std::string("Init DMM Error\n") + text.data() + "\n").c_str());
    }
    Ke2015_SendInstrData(nDmm, "*IDN?");
    std::array<char, 101> reply{};
    int count = 0;
    Ke2015_ReadInstrData(nDmm, 100, reply.data(), &count);
    // Unlike the 34401 path, all `count` bytes are echoed, including any line end, after a leading
    // newline.
    ReturnMessage("\n" + std::string(reply.data(), count > 0 ? static_cast<std::size_t>(count) : 0));
    // Closed again on failure, so that the line is free for the next try.
    if (configure_ohms(nDmm, 0) != 0) {
        Ke2015_close(nDmm);
        return dmm_init_error("Set Function", "Init DMM Error Set Function");
    }
    if (check_errors(nDmm, "Set Function") != 0) {
        Ke2015_close(nDmm);
        return 2;
    }
    ReturnMessage("...done\n");
    dmm_initialized = 1;
    return 1;
}

int read_DMM_KE2015(int dmm, double* value) {
    LibraryErrorsAsStatus bracket;
    std::int32_t aux = 0;
    float reading = 0.0f;
    std::int32_t status = Ke2015_Read(dmm, &aux, &reading);
    *value = static_cast<double>(reading);
    if (*value > 1e35) *value = DMM_OVERRANGE;
    if (status == 0) return 0;
    std::array<char, 256> text{};
    Ke2015_errorMessage(dmm, status, text.data());
    const std::string cause = visa_dmm_cause(static_cast<ViSession>(dmm), status, text.data());
    if (visa_dmm_connection_lost(status)) {
        // Of no more use: the next Initialize opens the instrument again.
        Ke2015_close(dmm);
        dmm_initialized = 0;
    }
    return dmm_read_error(cause);
}

// Codes 0 and 1 become configure_ohms' autoRange flag; other codes are refused before any
// instrument call. Only a negative status counts as failure, so a positive status that passes the
// error-queue check is returned to the caller.
int setrange_DMM_KE2015(int dmm, int code) {
    // No instrument open (a scripted DMM, or init failed): nothing to set, and nothing to report.
    if (!dmm_initialized) return 2;
    if (code != 0 && code != 1) return dmm_unknown_range();
    std::int32_t status = configure_ohms(dmm, code);
    if (status < 0) {
        if (code == 1)
            return dmm_init_error("Set Function AutoRange 4W Ohm",
                                  "Init DMM Error Set Function AutoRange 4W Ohm");
        return dmm_init_error("Set Range 4W 200 Ohm", "Init DMM Error Set Range 4W 200 Ohm");
    }
    if (check_errors(dmm, code == 1 ? "Set Function AutoRange 4W Ohm" : "Set Range 4W 200 Ohm") != 0)
        return 2;
    return status;
}

// A zero status maps to 1, like the other close functions; any other status is returned unchanged.
int close_DMM_KE2015(int dmm) {
    std::int32_t status = Ke2015_close(dmm);
    return status == 0 ? 1 : status;
}
