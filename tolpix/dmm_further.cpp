// The further functions this driver version does not offer (the comparator threshold, the trim
// DAC, the calibration service, external shunt and resistance, offset-compensated ohms, relay
// cleaning): they answer -44 "Func. not supported by
// Microcode" once the session guard has passed.
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_record.h"

namespace tpx {

namespace {

int notSupported(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return kErrMicrocode;
}

} // namespace

} // namespace tpx

using namespace tpx;

// Not offered by this driver version.
#define TPX_NOT_SUPPORTED(name, params, nDmm)                                                                \
    extern "C" TOLPIX_API int name params {                                                                  \
        return notSupported(nDmm);                                                                           \
    }

TPX_NOT_SUPPORTED(DMMSetCompThreshold, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetTrimDAC, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMDisableTrimDAC, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMCalibrate, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMOpenTerminalCal, (int nDmm), nDmm)
TPX_NOT_SUPPORTED(DMMSetExternalShunt, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetResistance, (int nDmm, double), nDmm)
TPX_NOT_SUPPORTED(DMMSetOffsetOhms, (int nDmm, int), nDmm)
TPX_NOT_SUPPORTED(DMMCleanRelay, (int nDmm, int, int), nDmm)
