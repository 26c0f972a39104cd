// The NI 4065/4070/4071/4072 kind, through NI-DMM (nidmm.h).
#include <array>
#include <cstring>
#include <string>

#include <fmt/printf.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/library_errors.h"
#include "exec/ruv_sup.h"
#include "nidmm/nidmm.h"
#include "ui/ui.h"

namespace {

// nDmm holds the NI-DMM session as an int. Every call after init goes through this cast rather
// than through the dmm argument.
ViSession32 session() {
    return static_cast<ViSession32>(nDmm);
}

// A failed init step: popup with the step's text, console line, 2.
int init_step_failed(const char* step) {
    return dmm_init_error(step, (std::string("Init DMM Error ") + step).c_str());
}

} // namespace

// Reports a nonzero NI-DMM status on the console (errors only) and passes it on.
int ERR4070(int status) {
    if (status == 0) return 0;
    std::array<char, 256> text{};
    if (niDMM_error_message(session(), status, text.data()) == NIDMM_ERROR_UNKNOWN_STATUS)
        ReturnMessage("\n unknown error message\n");
    else if (status < 0)
        ReturnMessage("\n" + std::string(text.data()) + "\n");
    return status;
}

int init_DMM_NI4070() {
    if (dmm_init_banner("\nNI 4065/4070/4071/4072\n")) return 1;
    LibraryErrorsAsStatus bracket;
    ViSession32 vi = 0;
    // nDmm takes the session value before the status is checked, so it changes even on failure.
    int status = ERR4070(niDMM_init(DMM_resource, 1, 1, &vi));
    nDmm = static_cast<int>(vi);
    if (status != 0) return dmm_init_error("Initialization", "Init DMM Error\n");
    std::array<char, 256> model{}, revision{};
    if (ERR4070(niDMM_GetAttributeViString(vi, "", NIDMM_ATTR_INSTRUMENT_MODEL, 256, model.data())) != 0)
        return init_step_failed("Get Instrument Model Name");
    ReturnMessage(fmt::sprintf("\n%s", model.data()));
    if (ERR4070(niDMM_GetAttributeViString(vi, "", NIDMM_ATTR_DRIVER_REVISION, 256, revision.data())) != 0)
        return init_step_failed("Get Driver Revision");
    ReturnMessage(fmt::sprintf("\nDriver Revision %s", revision.data()));
    if (ERR4070(niDMM_ConfigureMeasurement(vi, NIDMM_VAL_4_WIRE_RES, 200.0, 0.001)) != 0)
        return init_step_failed("Set Function 4W 200 Ohm");
    if (ERR4070(niDMM_SetAttributeViReal64(vi, "", NIDMM_ATTR_POWERLINE_FREQ, 50.0)) != 0)
        return init_step_failed("Set Function Powerline Frequency 50 Hz");
    // The aperture is 0.1 s when the model text contains "4065" and 0.001 s otherwise. A model
    // containing "4060" gets no aperture setting at all.
    const double aperture = std::strstr(model.data(), "4065") ? 0.1 : 0.001;
    if (std::strstr(model.data(), "4060")) {
        ReturnMessage("\nNO apperture time setting available\n");
    } else {
        if (ERR4070(niDMM_SetAttributeViReal64(vi, "", NIDMM_ATTR_APERTURE_TIME, aperture)) != 0)
            return init_step_failed("Set Aperture Time");
        ReturnMessage(fmt::sprintf("\nAperture Time %fs\n", aperture));
    }
    // This call runs outside ERR4070, so its status is neither shown nor able to stop init.
    niDMM_SetAttributeViInt32(vi, "", NIDMM_ATTR_AUTO_ZERO, 1);
    ReturnMessage("...done\n");
    dmm_initialized = 1;
    return 1;
}

int read_DMM_NI4070(int, double* value) {
    LibraryErrorsAsStatus bracket;
    int status = ERR4070(niDMM_Read(session(), NIDMM_VAL_TIME_LIMIT_AUTO, value));
    // Any positive status counts as overrange: value becomes DMM_OVERRANGE and 1 is returned. A
    // negative status is a read error.
    if (status > 0) {
        *value = DMM_OVERRANGE;
        return 1;
    }
    if (status < 0) return dmm_read_error();
    return 0;
}

// Code 1 writes -1.0 to the range attribute (the step named AutoRange ON). Code 0 writes -2.0,
// then configures a 200 ohm four-wire measurement with resolution 0.01. Any other code is refused.
int setrange_DMM_NI4070(int, int code) {
    // No instrument open (a scripted DMM, or init failed): nothing to set, and nothing to report.
    if (!dmm_initialized) return 2;
    const ViSession32 vi = session();
    if (code == 1) {
        if (niDMM_SetAttributeViReal64(vi, "", NIDMM_ATTR_RANGE, -1.0) != 0)
            return init_step_failed("Set Function AutoRange ON");
    } else if (code == 0) {
        if (niDMM_SetAttributeViReal64(vi, "", NIDMM_ATTR_RANGE, -2.0) != 0)
            return init_step_failed("Set Function AutoRange OFF");
        niDMM_ConfigureMeasurementAbsolute(vi, NIDMM_VAL_4_WIRE_RES, 200.0, 0.01);
    } else {
        return dmm_unknown_range();
    }
    double range = 0;
    niDMM_GetAttributeViReal64(vi, "", NIDMM_ATTR_RANGE, &range);
    return 0;
}

// Aborts before closing. Both statuses are only reported, and 1 is returned whatever they are.
int close_DMM_NI4070(int) {
    ERR4070(niDMM_Abort(session()));
    ERR4070(niDMM_close(session()));
    return 1;
}
