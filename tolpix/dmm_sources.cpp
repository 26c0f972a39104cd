// The sources (DC and AC voltage, DC current) and the set-up of the capacitance and inductance
// measurements, on the shared code of core/further_sources.
#include "core/further_mcu.h"
#include "core/further_sources.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_further.h"

using namespace tpx;

namespace {

constexpr double kAcSourceMax[2] = {0.9, 8.0}; // volts, per AC source range (the groups 49 and 50)

} // namespace

extern "C" TOLPIX_API int DMMSetDCVSource(int nDmm, double volts) {
    if (int g = furtherGuard(nDmm, Needs::Above810)) return g;
    return tolcore::sourceDcVolts(nDmm, volts);
}

// `range` 0 (up to 0.9 V) or 1 (up to 8 V).
extern "C" TOLPIX_API int DMMSetACVSource(int nDmm, double volts, double hertz, int range) {
    if (int g = furtherGuard(nDmm, Needs::Type830)) return g;
    if (range != 0 && range != 1) return kErrParameter;
    return tolcore::sourceAcVolts(nDmm, volts, kAcSourceMax[range], hertz);
}

extern "C" TOLPIX_API int DMMSetDCISource(int nDmm, double amperes) {
    if (int g = furtherGuard(nDmm, Needs::Type830)) return g;
    return tolcore::sourceDcCurrent(nDmm, amperes);
}

extern "C" TOLPIX_API int DMMGetSourceFreq(int nDmm, double* hertz) {
    if (int g = furtherGuard(nDmm, Needs::Type830)) return g;
    return tolcore::sourceFrequency(nDmm, tolcore::cmd::kSourceFreqTpx, hertz);
}

extern "C" TOLPIX_API int DMMSetSourceMode(int nDmm, int mode) {
    if (int g = furtherGuard(nDmm, Needs::Above810)) return g;
    return tolcore::sourceSetMode(nDmm, mode);
}

extern "C" TOLPIX_API int DMMSetCapsAveSamp(int nDmm, int average, int samples) {
    if (int g = furtherGuard(nDmm, Needs::Above810)) return g;
    return tolcore::capsAveraging(nDmm, average, samples);
}

extern "C" TOLPIX_API int DMMSetACCapsLevel(int nDmm, double volts) {
    if (int g = furtherGuard(nDmm, Needs::Type830)) return g;
    return tolcore::capsTestLevel(nDmm, volts);
}

// Open terminals are needed; any refusal of the card is -4 "operation error".
extern "C" TOLPIX_API int DMMOpenCalACCaps(int nDmm) {
    if (int g = furtherGuard(nDmm, Needs::AcCaps)) return g;
    return tolcore::capsOpenCal(nDmm, kErrOperation, kErrOperation);
}

// -40 "Over-Range" when the last reading found no parallel resistance (1e10 ohms or more).
extern "C" TOLPIX_API int DMMGetACCapsR(int nDmm, double* ohms) {
    if (int g = furtherGuard(nDmm, Needs::Type830)) return g;
    return tolcore::capsParallelR(nDmm, tolcore::cmd::kCapsParallelRTpx, ohms);
}

extern "C" TOLPIX_API int DMMSetInductFreq(int nDmm, double hertz) {
    if (int g = furtherGuard(nDmm, Needs::Type830)) return g;
    return tolcore::inductFrequency(nDmm, hertz);
}

extern "C" TOLPIX_API int DMMReadInductorQ(int nDmm, double* q) {
    if (int g = furtherGuard(nDmm, Needs::Inductance)) return g;
    return tolcore::inductQ(nDmm, q);
}
