// The further functions of the family. Temperature units, thermocouple letter and counter range
// are settings of the slot; the counter, trigger, buffer, statistics, source, capacitance and
// inductance measurements are not offered by this driver version and answer -44 "Func. not
// supported by Microcode" once the session guard has passed.
#include "core/config.h"
#include "core/mcu.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_record.h"

#include <cstring>

namespace tpx {

namespace {

int notSupported(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return kErrMicrocode;
}

constexpr int kWrongThermocouple = -49;

} // namespace

} // namespace tpx

using namespace tpx;

extern "C" TOLPIX_API int DMMSetTempUnits(int nDmm, int unit) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (unit != 'C' && unit != 'F') return kErrParameter;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    s.tempUnits = static_cast<char>(unit);
    applyRangeConstants(nDmm, s.funcRange); // a temperature range shows the new unit
    return kOk;
}

extern "C" TOLPIX_API int DMMSetTCType(int nDmm, int letter) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (letter <= 0 || !std::strchr("BEJKNRST", letter)) return kWrongThermocouple;
    recordAt(nDmm)->tcType = letter;
    return kOk;
}

extern "C" TOLPIX_API int DMMGetTCType(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return recordAt(nDmm)->tcType;
}

extern "C" TOLPIX_API int DMMSetCounterRng(int nDmm, int range) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (range < 0 || range > 7) return kErrParameter;
    const int r = tolcore::mcuSetCounterRange(nDmm, range);
    return r < 0 ? r : kOk;
}

// Not offered by this driver version.
#define TPX_NOT_SUPPORTED(name, params, nDmm)                                                                \
    extern "C" TOLPIX_API int name params {                                                                  \
        return notSupported(nDmm);                                                                           \
    }

TPX_NOT_SUPPORTED(DMMReadPeriod, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMPeriodStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMReadFrequency, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMFrequencyStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMTrigger, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMArmTrigger, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMArmAnalogTrigger, (int nDmm, int, double, int), nDmm)
TPX_NOT_SUPPORTED(DMMReady, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMReadBuffer, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMReadBufferStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMDisArmTrigger, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMGetDeviation, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMGetDeviatStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMGetdB, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMGetdBStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMPolledReadCmd, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMPolledRead, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMPolledReadStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMReadWidth, (int nDmm, int, double*), nDmm)
TPX_NOT_SUPPORTED(DMMWidthStr, (int nDmm, int, char*), nDmm)
TPX_NOT_SUPPORTED(DMMReadDutyCycle, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMDutyCycleStr, (int nDmm, char*), nDmm)
TPX_NOT_SUPPORTED(DMMReadPeakToPeak, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMReadCrestFactor, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMReadMedian, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMStartTotalizer, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMStopTotalizer, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMReadTotalizer, (int nDmm, unsigned*), nDmm)
TPX_NOT_SUPPORTED(DMMSetInductFreq, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMReadInductorQ, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMGetSourceFreq, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMSetSourceMode, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMSetDCVSource, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetACVSource, (int nDmm, double, double, int), nDmm)
TPX_NOT_SUPPORTED(DMMSetDCISource, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetCompThreshold, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetTrimDAC, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMDisableTrimDAC, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMCalibrate, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMOpenTerminalCal, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMSetSynchronized, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMSetRTD, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetTrigRead, (int nDmm, int, int, int), nDmm)
TPX_NOT_SUPPORTED(DMMReadMeasurement, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMSetBuffTrigRead, (int nDmm, int, int, int), nDmm)
TPX_NOT_SUPPORTED(DMMBurstRead, (int nDmm, int, int), nDmm)
TPX_NOT_SUPPORTED(DMMBurstBuffRead, (int nDmm, int, int), nDmm)
TPX_NOT_SUPPORTED(DMMSetExternalShunt, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetCapsAveSamp, (int nDmm, int, int), nDmm)
TPX_NOT_SUPPORTED(DMMSetResistance, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetSensorParams, (int nDmm, double, double, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetCJTemp, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMReadCJTemp, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMGetCJTemp, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMOpenCalACCaps, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMGetACCapsR, (int nDmm, double*), nDmm)
TPX_NOT_SUPPORTED(DMMSetACCapsLevel, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetOffsetOhms, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(SetTotalizerDivider, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMCleanRelay, (int nDmm, int, int), nDmm)
