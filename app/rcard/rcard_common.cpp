/*
 * Helpers shared by the resistor card steps. The refusal checks run first. The variant record and
 * the cable question come from the catalogue entry picked by usedRLXmodule. The reading helpers
 * take DMM values and bring them to ohms. The DMM, the switch driver and the stop flag are global
 * state that these functions read or set.
 */
#include "rcard/rcard_common.h"

#include <cmath>

#include "dmm/all_dmm_functions.h"
#include "dmm/measure_resistor.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

int rcard_refusal() {
    // The DMM kind is checked before initialisation, so these DMM kinds are refused even when
    // nothing was initialised.
    if (selectedDMM == DMM_KIND_HANDHELD || selectedDMM == DMM_KIND_KE2015) {
        MessagePopup("error in function call",
                     "calibration function not possible with KE2000 Series and Hand "
                     "Held DMMs (so far)\n\n        TEST WILL ABORT");
        return 2;
    }
    if (!qvsw_initialized || !dmm_initialized) {
        MessagePopup("ERROR", "Nothing has been initialized or init was not successfully completed!\nPlease "
                              "select step Initialize and start again...");
        return 2;
    }
    if (!isRcard) {
        MessagePopup("error in function call",
                     "function only for resistor card modules applicable\n\n        TEST WILL ABORT");
        return 2;
    }
    return 0;
}

int rcard_variant_number() {
    // An index outside the catalogue gives variant 0, which fill_precision_resistor turns into
    // nullptr.
    if (usedRLXmodule < 0 || usedRLXmodule >= RLX_MODULE_ENTRIES) return 0;
    return RLXmodules[usedRLXmodule].resistorVariant;
}

const PrecisionResistor* rcard_variant_record() {
    return fill_precision_resistor(rcard_variant_number());
}

const char* rcard_adapter() {
    if (usedRLXmodule < 0 || usedRLXmodule >= RLX_MODULE_ENTRIES) return "";
    return RLXmodules[usedRLXmodule].adapter;
}

bool rcard_cable_connected() {
    int ask = 0;
    // Without a user interface handle, ask stays 0 and the cable is taken as connected without
    // asking.
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, IVPUI_ASKFORADAPTER, &ask);
    if (!ask) return true;
    const std::string text =
        rcard_fmt("please connect Resistor Card with selected DMM using cable assembly %s "
                  "...\n\n                        ...continue with YES, abort with NO",
                  rcard_adapter());
    return ConfirmPopup("Calibration", text.c_str()) == 1;
}

void rcard_write_dates(int channel) {
    int year = 0, day = 0, interval = 0;
    qvsw_status = qvsw_readCalibrationDate(qvsw_handle, channel, QVSW_STORE_USER, &year, &day, &interval);
    ReturnMessage(
        rcard_fmt("\nch%i User Calibration Date %i day:%i interval:%i", channel, year, day, interval));
    qvsw_status = qvsw_readCalibrationDate(qvsw_handle, channel, QVSW_STORE_FACTORY, &year, &day, &interval);
    ReturnMessage(rcard_fmt("\n Factory Calibration Date %i day:%i interval:%i\n", year, day, interval));
}

bool rcard_read(double* reading) {
    // Each good read replaces the previous one, so the value kept is the last of the burst.
    const int count = selectedDMM == DMM_KIND_QVKD1 || selectedDMM == DMM_KIND_TVX880 ? 10 : 2;
    *reading = R_OPEN;
    for (int n = 0; n < count; ++n) {
        double value = 0.0;
        const int status = read_DMM(nDmm, &value);
        // A status of 2 or a raised DMMERROR counts as a failed read, as does a value that is not
        // finite, is negative or is R_OPEN_LIMIT or above.
        if (status == 2 || DMMERROR || !std::isfinite(value) || value < 0.0 || value >= R_OPEN_LIMIT)
            return false;
        *reading = value;
    }
    return true;
}

double rcard_in_ohms(double reading, double expected) {
    constexpr double kKiloOhm = 1000.0;
    // The ratios 1 and 1000 meet at their geometric middle.
    static const double boundary = std::sqrt(kKiloOhm);
    // sqrt(1000) is about 31.6. Example: expected 2048 and reading 2.048 give a ratio of 1000,
    // which is above it, so 2048 ohm is returned. A reading of 2048 gives a ratio of 1 and is kept
    // as it is. A zero reading is never scaled.
    if (reading > 0.0 && reading < R_OPEN_LIMIT && expected / reading > boundary) return reading * kKiloOhm;
    return reading;
}

bool rcard_stopped() {
    // Handlers of pending operator actions, such as the STOP button, only get to set SDR once
    // events are processed here.
    ProcessSystemEvents();
    return SDR != 0;
}

std::string rcard_driver_message(int status) {
    // Zeroed so that the returned text is terminated even where the driver writes nothing.
    char text[QVSW_MESSAGE_LEN] = {};
    qvsw_error_message(qvsw_handle, status, text);
    return text;
}
