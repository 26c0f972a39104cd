// The Agilent 34401A/34410A kind: the program's SCPI driver (hp34401a.h) over VISA.
#include <array>
#include <string>

#include "dmm/all_dmm_functions.h"
#include "dmm/hp34401a.h"
#include "dmm/library_errors.h"
#include "dmm/visa_dmm_errors.h"
#include "exec/ruv_sup.h"
#include "ui/ui.h"

namespace {

// FRES indexes the driver's function table, where slot 6 is "FRES" (four-wire resistance). RES_MAX
// and RES_DEF index its resolution table, where 0 is "MAX" and 1 is "DEF".
constexpr int FRES = 6;
constexpr int RES_MAX = 0, RES_DEF = 1;

// Hands the driver's error-queue reader to the shared VISA check. A nonzero result means the
// instrument queued an error during `step`.
int check_errors(ViSession vi, const char* step) {
    return visa_dmm_check_errors(vi, hp34401a_errorQuery, step);
}

} // namespace

int init_DMM_HP34401() {
    // A true banner result ends init at once with 1, the same value a successful init returns.
    if (dmm_init_banner("\nAgilent 34401A/34410A\n")) return 1;
    LibraryErrorsAsStatus bracket;
    ViSession vi = VI_NULL;
    ViStatus status = hp34401a_init(DMM_resource, 0, 1, &vi);
    // nDmm keeps the session as an int even when init fails; read_DMM_HP34401 casts it back.
    nDmm = static_cast<int>(vi);
    if (status != 0) {
        std::array<char, 256> text{};
        hp34401a_errorMessage(0, status, text.data());
        return dmm_init_error(text.data(), "Init DMM Error");
    }
    hp34401a_writeInstrData(vi, "*IDN?");
    std::array<char, 101> reply{};
    int count = 0;
    hp34401a_readInstrData(vi, 100, reply.data(), &count);
    // The last received byte is dropped as the line end. A zero count gives an empty id.
    std::string id(reply.data(), count > 0 ? static_cast<std::size_t>(count) - 1 : 0);
    ReturnMessage(id + "\n");
    // The identity is stored on the session so that a later autorange request (setrange code 1)
    // sends DEF instead of AUTO to a 34401A.
    hp34401a_setIdentity(vi, id.c_str());
    // Closed again on failure, so that a serial line is free for the next try.
    if (hp34401a_conf(vi, FRES, 0, 200.0, RES_MAX) != 0) {
        hp34401a_close(vi);
        return dmm_init_error("Set Function", "Init DMM Error Set Function");
    }
    if (check_errors(vi, "Set Function") != 0) {
        hp34401a_close(vi);
        return 2;
    }
    ReturnMessage("...done\n");
    dmm_initialized = 1;
    return 1;
}

int read_DMM_HP34401(int, double* value) {
    LibraryErrorsAsStatus bracket;
    const ViSession vi = static_cast<ViSession>(nDmm);
    ViStatus status = hp34401a_singleMeas(vi, value);
    // Replies above 1e35 are the instrument's overload value. They become DMM_OVERRANGE before the
    // status is looked at.
    if (*value > 1e35) *value = DMM_OVERRANGE;
    if (status == 0) return 0;
    std::array<char, 256> text{};
    hp34401a_errorMessage(vi, status, text.data());
    const std::string cause = visa_dmm_cause(vi, status, text.data());
    if (visa_dmm_connection_lost(status)) {
        // Of no more use: the next Initialize opens the instrument again.
        hp34401a_close(vi);
        dmm_initialized = 0;
    }
    return dmm_read_error(cause);
}

// Code 1 selects four-wire autorange at default resolution, code 0 the fixed 200 ohm range at
// maximum resolution, and any other code is refused. A negative conf status or a queued instrument
// error ends the call, and otherwise the conf status is returned.
int setrange_DMM_HP34401(int dmm, int code) {
    // No instrument open (a scripted DMM, or init failed): nothing to set, and nothing to report.
    if (!dmm_initialized) return 2;
    const ViSession vi = static_cast<ViSession>(dmm);
    ViStatus status = 0;
    if (code == 1) {
        status = hp34401a_conf(vi, FRES, 1, 0.0, RES_DEF);
        if (status < 0)
            return dmm_init_error("Set Function AutoRange 4W Ohm",
                                  "Init DMM Error Set Function AutoRange 4W Ohm");
        if (check_errors(vi, "Set Function AutoRange 4W Ohm") != 0) return 2;
    } else if (code == 0) {
        status = hp34401a_conf(vi, FRES, 0, 200.0, RES_MAX);
        if (status < 0) return dmm_init_error("Set Range 4W 200 Ohm", "Init DMM Error Set Range 4W 200 Ohm");
        if (check_errors(vi, "Set Range 4W 200 Ohm") != 0) return 2;
    } else {
        return dmm_unknown_range();
    }
    return status;
}

// A zero status maps to 1, the success value the other close functions return; any other status is
// passed on as is.
int close_DMM_HP34401(int dmm) {
    ViStatus status = hp34401a_close(static_cast<ViSession>(dmm));
    return status == 0 ? 1 : status;
}
