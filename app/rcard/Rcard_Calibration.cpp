#include "rcard/Rcard_Calibration.h"

#include <cmath>

#include "dmm/all_dmm_functions.h"
#include "dmm/measure_resistor.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_format.h"
#include "exec/ruv_sup.h"
#include "exec/step_registry.h"
#include "qvclock/clock.h"
#include "rcard/rcard_common.h"
#include "switch/find_modules.h"

namespace {

constexpr int kDriverError = -2; // a point the driver refused for another reason than its value
constexpr double kFourWireLimit = 100000.0;

struct Accuracy {
    double percent = 0.0, ohm = 0.0;
};

bool usable(double v) {
    return std::isfinite(v) && v >= 0.0;
}

// The card's own accuracy, or the variant's when the card holds none and the operator agrees.
bool choose_accuracy(const PrecisionResistor& pr, Accuracy* accuracy) {
    double minOhms = 0.0, maxOhms = 0.0;
    qvsw_status = qvsw_resGetInfo(qvsw_handle, 1, &minOhms, &maxOhms, &accuracy->percent, &accuracy->ohm);
    const bool missing = !usable(accuracy->percent) || !usable(accuracy->ohm) || accuracy->percent == 0.0 ||
                         (accuracy->ohm == 0.0 && pr.accuracyOhm > 0.0);
    if (!missing) return true;
    std::string text = rcard_fmt("Accuracy +/-%f%s  +/-%f Ohm\n\nresistor card has missing stored precision "
                                 "data\n\nwould you like to use the following?",
                                 accuracy->percent, "%", accuracy->ohm);
    text = rcard_fmt("%s\n\nAccuracy +/-%f%s  +/-%f Ohm\n\n", text, pr.accuracyPercent, "%", pr.accuracyOhm);
    if (ConfirmPopup("Calibration", text.c_str()) != 1) return false;
    *accuracy = {pr.accuracyPercent, pr.accuracyOhm};
    return true;
}

// The reading of point p in ohms. The short (point 0) has no value to go by: read in ohms.
double reading_in_ohms(int p, double actual) {
    double reading = R_OPEN;
    if (!rcard_read(&reading) || p == 0) return reading;
    return rcard_in_ohms(reading, actual);
}

// Sets, measures and judges point p of channel c: 1 pass, 0 fail, kDriverError.
int check_point(const PrecisionResistor& pr, const Accuracy& accuracy, int c, int p) {
    const double value = pr.points[p];
    const int status = qvsw_resSetResistance(qvsw_handle, c, 0, value);
    qvsw_status = status;
    if (status == QVSW_ERR_RES_VALUE) {
        const std::string text =
            rcard_fmt("\nch%i Rvalue%i set %s \n********** FAIL **********\n%s\n\n%s", c, p,
                      format_fixed(value, 3), rcard_driver_message(status), "Would you like to stop?");
        ReturnMessage(text);
        // YES stops the run as the STOP button does, so the stop does not carry into the next step.
        if (PauseOnFail && !IGNORE_PAUSE_ON_FAIL && ConfirmPopup("Set Resistance", text.c_str()) == 1)
            RUV_Stop(0, 0, EVENT_COMMIT, nullptr, 0, 0);
        return 0;
    }
    if (status != QVSW_SUCCESS) {
        const std::string text = rcard_fmt("\nERROR on SetResistance Call\n%s", rcard_driver_message(status));
        MessagePopup("Set Resistance Error", text.c_str());
        ReturnMessage(text);
        return kDriverError;
    }
    double actual = 0.0;
    qvsw_status = qvsw_resGetResistance(qvsw_handle, c, &actual);
    ResFunction_DMM(nDmm, actual <= kFourWireLimit ? 4 : 2);
    qvclock::Delay(0.05);

    const double tolerance = value * accuracy.percent / 100.0 + accuracy.ohm;
    const std::string text = p == 0 ? rcard_fmt("\nch%i Short", c)
                                    : rcard_fmt("\nch%i Rvalue%i set %s - get %s", c, p,
                                                format_fixed(value, 3), format_fixed(actual, 3));
    short verdict = 0;
    for (;;) {
        const double reading = reading_in_ohms(p, actual);
        const int repeat =
            p == 0 ? ReturnSwitchResult(2, reading, 0.0, pr.shortLimit, text, "", &verdict)
                   : ReturnSwitchResult(1, reading, value - tolerance, value + tolerance, text, "", &verdict);
        if (repeat != 1) break;
    }
    return verdict == 1 ? 1 : 0;
}

// Every point of every channel; 1, 0 or kDriverError. Ends at once on STOP.
int check_channels(const PrecisionResistor& pr, const Accuracy& accuracy) {
    int result = 1;
    for (int c = 1; c <= pr.channels && !rcard_stopped(); ++c) {
        qvsw_status = qvsw_clearSub(qvsw_handle, c);
        if (c > 1) qvsw_status = qvsw_clearSub(qvsw_handle, c - 1);
        if (pr.routingSub > 0) qvsw_status = qvsw_setChannelState(qvsw_handle, pr.routingSub, 3 * c - 2, 1);
        rcard_write_dates(c);
        for (int p = 0; p <= pr.lastPoint && !rcard_stopped(); ++p) {
            const int verdict = check_point(pr, accuracy, c, p);
            if (verdict == kDriverError) return kDriverError;
            if (result == 1) result = verdict;
        }
    }
    return result;
}

void offer_date_update(const PrecisionResistor& pr) {
    int year = 0, day = 0, interval = 0;
    qvsw_status = qvsw_readCalibrationDate(qvsw_handle, 1, QVSW_STORE_USER, &year, &day, &interval);
    const std::string question = rcard_fmt("Calibration PASSED\n\nwould you like to update the current User "
                                           "Calibration Date?\n\n %i day:%i interval:%i\n",
                                           year, day, interval);
    if (ConfirmPopup("Calibration", question.c_str()) != 1) return;
    for (int c = 1; c <= pr.channels; ++c)
        qvsw_status = qvsw_writeCalibrationDate(qvsw_handle, c, QVSW_STORE_USER, interval);
    qvsw_status = qvsw_readCalibrationDate(qvsw_handle, 1, QVSW_STORE_USER, &year, &day, &interval);
    ReturnMessage(rcard_fmt("\nUpdated User Calibration Date (all channels) %i day:%i interval:%i\n", year,
                            day, interval));
}

} // namespace

int Rcard_Calibration() {
    if (int refused = rcard_refusal(); refused != 0) return refused;
    const PrecisionResistor* pr = rcard_variant_record();
    if (pr == nullptr) {
        // A catalogue entry without a known variant has no points to check.
        MessagePopup("Calibration",
                     "calibration procedure for this module not implemented, \n     please contact "
                     "Quorvel Vuzuruziro!\n");
        return 2;
    }
    begin_border("Calibration");
    Accuracy accuracy;
    if (!choose_accuracy(*pr, &accuracy)) return 2;
    if (!rcard_cable_connected()) return 2;
    autorange_DMM(nDmm, 1);
    ReturnMessage(rcard_fmt("calibration cable assembly %s\n", rcard_adapter()));

    int result = check_channels(*pr, accuracy);

    // Also after a driver error: the DMM goes back to its fixed range and the card opens, so the
    // steps that follow measure as they expect.
    autorange_DMM(nDmm, 0);
    qvsw_status = qvsw_clearCard(qvsw_handle);
    if (result == kDriverError) {
        end_border("Calibration");
        return 2;
    }
    if (result == 1 && !SDR) offer_date_update(*pr);
    end_border("Calibration");
    if (SDR) {
        SDR = 0;
        ReturnMessage("\n***** Calibration STOPPED on user request *****\n");
        return 2;
    }
    return result;
}
REGISTER_STEP(Rcard_Calibration);
