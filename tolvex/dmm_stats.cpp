// Statistics on readings (extremes as text, deviation from the reference, dB), the AC input's
// waveform figures, and the TVX880's sense-terminal and test-voltage readings (shared code:
// core/further_stats).
#include "core/further_stats.h"
#include "dmm_further.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

using namespace tolcore;
using namespace tvx;

namespace {

// The AC waveform readers share this path: a guard with no minimum card type, then statAcFigure
// chooses the figure by the letter.
int acFigure(int nDmm, char which, double* value) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statAcFigure(nDmm, which, value);
}

// Sense readings need card type 880 or above; the letter tells statSense which reading to return.
int sense(int nDmm, char which, double* volts) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    return statSense(nDmm, which, volts);
}

} // namespace

// The text exports return the guard's code first when the slot is not ready, and otherwise write
// into the caller's buffer through the shared statistics code.
int DMMGetMinStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statMinText(nDmm, text);
}

int DMMGetMaxStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statMaxText(nDmm, text);
}

int DMMGetDiffMnMxStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statSpanText(nDmm, text);
}

// The guard's code, or statDeviation's result, is returned unchanged.
int DMMGetDeviation(int nDmm, double* percent) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statDeviation(nDmm, percent);
}

int DMMGetDeviatStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statDeviationText(nDmm, text);
}

int DMMGetdB(int nDmm, double* dB) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statDecibel(nDmm, dB);
}

int DMMGetdBStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return statDecibelText(nDmm, text);
}

// Each AC reader differs only in the letter passed to acFigure.
int DMMReadPeakToPeak(int nDmm, double* value) {
    return acFigure(nDmm, 'P', value);
}

int DMMReadCrestFactor(int nDmm, double* value) {
    return acFigure(nDmm, 'C', value);
}

int DMMReadMedian(int nDmm, double* value) {
    return acFigure(nDmm, 'M', value);
}

int DMMReadHiSense(int nDmm, double* volts) {
    return sense(nDmm, 'H', volts);
}

int DMMReadLoSense(int nDmm, double* volts) {
    return sense(nDmm, 'L', volts);
}

int DMMReadHiLoSense(int nDmm, double* volts) {
    return sense(nDmm, 'D', volts);
}

// The test voltage goes through the same 880 guard as the sense readings, with the letter 'T'.
int DMMReadTestV(int nDmm, double* volts) {
    return sense(nDmm, 'T', volts);
}
