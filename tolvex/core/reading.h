// Producing readings: the slow, medium, fast and averaged read paths, the conversion of counts to
// a range value, the reading pipeline (special ranges, autorange, over-range, linearity, display
// scale, relative mode, extremes), and the self-calibrations that measure the A/D zero values and
// the fast aperture's offset and gain.
//
// For the session layer: DMMInit runs selfCal(nDmm, 2); its self-test takes takeReading().
#pragma once

#include "convert.h"

#include <cstdint>

namespace tolcore {

// Failed self-calibration of the 2.5 us aperture.
inline constexpr int kFastCalFailed = 123;

struct Counts {
    std::int32_t counts; // zero-corrected, or an over-range marker
    int status;          // 0, 116, 117, or a failure (negative, 115)
};

// A reader status (0, 116, 117, -7, -24, 115 or a link failure) with the reader's own conditions
// given the family's numbers; the rest passes unchanged.
int readerStatus(int status);

// One conversion by the path the aperture code and the averaging select.
Counts readCounts(int nDmm);
// The three paths and the averaged read (zero-corrected).
Counts readSlow(int nDmm);
Counts readMedium(int nDmm);
Counts readFast(int nDmm);
Counts readAveraged(int nDmm, int samples);
// One conversion, result discarded (settling after a change).
void discardReading(int nDmm);

// One reading through the whole pipeline, in the display unit of the range. Returns 0 (over-range
// readings carry their +-1e12 value), or a failure of the reader or the link with `value` unset.
int takeReading(int nDmm, double& value);

// Counts of an answer taken elsewhere (the reading buffer) less the zero value they rest on.
Counts zeroCorrect(int nDmm, RawCounts raw);

// Steps 2 to 11 of the pipeline (no autorange) on counts taken earlier, as the buffered and
// triggered readings bring them: 0 or the reader's failure.
int convertCounts(int nDmm, Counts counts, double& value);

// The library's own reading of the groups with a conversion of their own (capacitance,
// inductance): true when it took the reading (value and status set), false to go on with the
// pipeline. None by default.
using BranchHook = bool (*)(int nDmm, double& value, int& status);
void installBranchHook(BranchHook hook);
BranchHook branchHook();

// The library's own last step of a reading (the temperature groups turn a resistance or an EMF
// into degrees): given the finished value, returns what the reader reports. None by default.
using ReadingHook = double (*)(int nDmm, double value);
void installReadingHook(ReadingHook hook);
ReadingHook readingHook();

// The library's step 3 of the pipeline (the DC source's readback correction): given the range value
// (full scale 2.4) of a reading, before autorange. None by default.
using ReadbackHook = void (*)(int nDmm, double value);
void installReadbackHook(ReadbackHook hook);
ReadbackHook readbackHook();

// The library's acquisition settings that wait for the card to leave fast mode: applied before
// every slow conversion. None by default.
using DeferredHook = void (*)(int nDmm);
void installDeferredHook(DeferredHook hook);
DeferredHook deferredHook();

// A value in the display unit `unit` converted to the base unit (by its first character).
double toBaseUnit(const char* unit, double value);

// Self-calibration with `samples` readings per zero value: 0, kFastCalFailed, or a failure.
int selfCal(int nDmm, int samples);
// The 2.5 us aperture's offset and gain (TVX880): 0 or kFastCalFailed, or a link failure.
int fastApertureCal(int nDmm);

} // namespace tolcore
