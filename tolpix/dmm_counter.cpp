// The counter on the AC input (period, frequency, pulse widths, duty cycle, input range) and the
// totalizer, on the shared code of core/further_counter.
#include "core/further_counter.h"
#include "tolpix/tolpix.h"
#include "tpx_further.h"

using namespace tpx;

// Every export here has the same shape. furtherGuard checks the slot against a requirement, and
// any nonzero code it returns goes back to the caller unchanged before tolcore is called. Only a
// zero lets the shared counter code run.
extern "C" TOLPIX_API int DMMReadPeriod(int nDmm, double* seconds) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterPeriod(nDmm, seconds);
}

// The Str variants pass the caller's buffer straight to the shared code, which writes the reading
// as text; its size is not checked here.
extern "C" TOLPIX_API int DMMPeriodStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterPeriodText(nDmm, text);
}

extern "C" TOLPIX_API int DMMReadFrequency(int nDmm, double* hertz) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterFrequency(nDmm, hertz);
}

extern "C" TOLPIX_API int DMMFrequencyStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterFrequencyText(nDmm, text);
}

// polarity is handed on unchecked, so the accepted values and the error for others come from
// counterWidth.
extern "C" TOLPIX_API int DMMReadWidth(int nDmm, int polarity, double* seconds) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterWidth(nDmm, polarity, seconds);
}

extern "C" TOLPIX_API int DMMWidthStr(int nDmm, int polarity, char* text) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterWidthText(nDmm, polarity, text);
}

extern "C" TOLPIX_API int DMMReadDutyCycle(int nDmm, double* percent) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterDutyCycle(nDmm, percent);
}

extern "C" TOLPIX_API int DMMDutyCycleStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, Needs::Counter)) return g;
    return tolcore::counterDutyCycleText(nDmm, text);
}

// From here on the guard asks for Needs::CounterCard instead of Needs::Counter. The input range
// and the totalizer are therefore checked against a different requirement than the readings above.
extern "C" TOLPIX_API int DMMSetCounterRng(int nDmm, int range) {
    if (int g = furtherGuard(nDmm, Needs::CounterCard)) return g;
    return tolcore::counterSetRange(nDmm, range);
}

extern "C" TOLPIX_API int DMMStartTotalizer(int nDmm, int mode) {
    if (int g = furtherGuard(nDmm, Needs::CounterCard)) return g;
    return tolcore::totalizerStart(nDmm, mode);
}

// count is passed on unchecked; what a null pointer does is up to totalizerRead.
extern "C" TOLPIX_API int DMMReadTotalizer(int nDmm, unsigned* count) {
    if (int g = furtherGuard(nDmm, Needs::CounterCard)) return g;
    return tolcore::totalizerRead(nDmm, count);
}

extern "C" TOLPIX_API int DMMStopTotalizer(int nDmm) {
    if (int g = furtherGuard(nDmm, Needs::CounterCard)) return g;
    return tolcore::totalizerStop(nDmm);
}

// It has no DMM prefix but is guarded and dispatched exactly like the other totalizer calls.
extern "C" TOLPIX_API int SetTotalizerDivider(int nDmm, int divider) {
    if (int g = furtherGuard(nDmm, Needs::CounterCard)) return g;
    return tolcore::totalizerDivider(nDmm, divider);
}
