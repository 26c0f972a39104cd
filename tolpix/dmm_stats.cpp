// Deviation from the relative reference, the last reading in dB and the AC input's figures, on the
// shared code of core/further_stats.
#include "core/further_stats.h"
#include "tolpix/tolpix.h"
#include "tpx_further.h"

using namespace tpx;

namespace {

// The three AC figures use the guard Needs::AcFigures rather than the Needs::Session used by the
// deviation and dB calls. The letter selects the figure inside statAcFigure.
int acFigure(int nDmm, char which, double* value) {
    if (int g = furtherGuard(nDmm, Needs::AcFigures)) return g;
    return tolcore::statAcFigure(nDmm, which, value);
}

} // namespace

// The deviation and dB calls only ask for an open session, then hand the caller's pointer or
// buffer to the shared code unchecked.
extern "C" TOLPIX_API int DMMGetDeviation(int nDmm, double* percent) {
    if (int g = furtherGuard(nDmm, Needs::Session)) return g;
    return tolcore::statDeviation(nDmm, percent);
}

extern "C" TOLPIX_API int DMMGetDeviatStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, Needs::Session)) return g;
    return tolcore::statDeviationText(nDmm, text);
}

extern "C" TOLPIX_API int DMMGetdB(int nDmm, double* dB) {
    if (int g = furtherGuard(nDmm, Needs::Session)) return g;
    return tolcore::statDecibel(nDmm, dB);
}

extern "C" TOLPIX_API int DMMGetdBStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, Needs::Session)) return g;
    return tolcore::statDecibelText(nDmm, text);
}

// 'P' selects peak-to-peak, 'C' the crest factor and 'M' the median; these letters are the only
// link between the three exports and the shared code.
extern "C" TOLPIX_API int DMMReadPeakToPeak(int nDmm, double* value) {
    return acFigure(nDmm, 'P', value);
}

extern "C" TOLPIX_API int DMMReadCrestFactor(int nDmm, double* value) {
    return acFigure(nDmm, 'C', value);
}

extern "C" TOLPIX_API int DMMReadMedian(int nDmm, double* value) {
    return acFigure(nDmm, 'M', value);
}
