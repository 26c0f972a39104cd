// Temperature: units, thermocouple letter and cold junction, the external cold-junction sensor and
// the RTD's nominal resistance, on the shared code of core/further_temperature. The readings of
// the temperature groups are finished in tpx_temperature.
#include "core/config.h"
#include "core/further_mcu.h"
#include "core/further_state.h"
#include "core/further_temperature.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_further.h"
#include "tpx_reading.h"
#include "tpx_record.h"
#include "tpx_temperature.h"

using namespace tpx;

namespace {

constexpr int kDcVolts3V = 1; // the cold-junction sensor is read on the 3 V DC range
constexpr int kSensorReadings = 5;

// The sensor's voltage: the last of five readings on the 3 V range, the previous range restored.
int readSensor(int nDmm, double& v) {
    const int previous = tolcore::measureState(nDmm).funcRange;
    int rc = selectRange(nDmm, kDcVolts3V);
    for (int i = 0; i < kSensorReadings && rc == kOk; ++i)
        rc = takeReading(nDmm, v);
    const int restore = selectRange(nDmm, previous);
    return rc != kOk ? rc : restore;
}

} // namespace

extern "C" TOLPIX_API int DMMSetTempUnits(int nDmm, int unit) {
    if (int g = furtherGuard(nDmm, Needs::Session)) return g;
    if (unit != 'C' && unit != 'F') return kErrParameter;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    s.tempUnits = static_cast<char>(unit);
    applyRangeConstants(nDmm, s.funcRange); // a temperature range shows the new unit
    return kOk;
}

extern "C" TOLPIX_API int DMMSetTCType(int nDmm, int letter) {
    if (int g = furtherGuard(nDmm, Needs::Temperature)) return g;
    DmmRecord& r = *recordAt(nDmm);
    return tolcore::tempSetTCType(nDmm, letter, r.tcType, r.cjTemp);
}

extern "C" TOLPIX_API int DMMGetTCType(int nDmm) {
    if (int g = furtherGuard(nDmm, Needs::Temperature)) return g;
    return recordAt(nDmm)->tcType;
}

extern "C" TOLPIX_API int DMMSetCJTemp(int nDmm, double temperature) {
    if (int g = furtherGuard(nDmm, Needs::Temperature)) return g;
    DmmRecord& r = *recordAt(nDmm);
    return tolcore::tempSetCJTemp(nDmm, temperature, r.tcType, r.cjTemp);
}

extern "C" TOLPIX_API int DMMReadCJTemp(int nDmm, double* temperature) {
    if (int g = furtherGuard(nDmm, Needs::Temperature)) return g;
    if (!temperature) return kErrParameter;
    double v = 0;
    if (int rc = readSensor(nDmm, v)) return rc;
    DmmRecord& r = *recordAt(nDmm);
    return tolcore::tempFromSensor(nDmm, v, r.tcType, r.cjTemp, temperature);
}

extern "C" TOLPIX_API int DMMGetCJTemp(int nDmm, double* temperature) {
    return DMMReadCJTemp(nDmm, temperature);
}

extern "C" TOLPIX_API int DMMSetSensorParams(int nDmm, double offset, double slope, double tempOffset) {
    if (int g = furtherGuard(nDmm, Needs::Temperature)) return g;
    return tolcore::tempSetSensorParams(nDmm, offset, slope, tempOffset);
}

// The RTD's resistance at 0 degrees C: r0 times the curve's ratio at the top of its range must lie
// in 2..33000 ohms, and picks the 4-wire band the sensor is read on (core/rtd.h), as on family A.
extern "C" TOLPIX_API int DMMSetRTD(int nDmm, double r0) {
    if (int g = furtherGuard(nDmm, Needs::Rtd)) return g;
    const int code = tolcore::measureState(nDmm).funcRange;
    const double r = tolcore::rtdTopResistance(rtdCurveOf(code), r0);
    if (!(r >= 2.0 && r <= 33000.0)) return kErrParameter;
    tolcore::FurtherState& f = tolcore::furtherState(nDmm);
    f.rtdR0 = r0;
    f.rtdBand = tolcore::rtdBandOf(r);
    applyRangeConstants(nDmm, code);
    if (int rc = sendRtdBand(nDmm)) return rc;
    // The sensor's excitation current stays on until another input is selected.
    const std::uint8_t excite = 'R';
    return tolcore::mcuSimple(nDmm, tolcore::cmd::kOhmsCurrent, {&excite, 1});
}
