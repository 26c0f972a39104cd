/*
 * Turns the MCU's A/D conversions into measurement values for one card. readCounts picks the
 * reader: averaged slow reads, slow 'g' (five bytes), the fast channel, or medium 'r' (three or
 * four bytes). Each takes off a zero value chosen by gain and mode bits. takeReading then runs
 * calibration conversion, resistance-against-reference ranges, optional auto-ranging and
 * finishReading's over-range, linearity, scale and relative steps, which also update last, min and
 * max. selfCal and fastApertureCal measure the zero table, fast offset and fast gain these steps
 * use, then select the previous function range and aperture again.
 */
#include "reading.h"

#include "card.h"
#include "config.h"
#include "convert.h"
#include "family.h"
#include "fast.h"
#include "link.h"
#include "mcu.h"
#include "tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <qvclock/clock.h>

namespace tolcore {
namespace {

constexpr std::uint8_t kSlowRead = 'g';
constexpr std::uint8_t kMediumRead = 'r';
// With this bit in mcuConfig, fast readings take off fastOffset instead of the zero table.
constexpr std::uint32_t kFastAdMode = 0x1;
// With this bit in mcuConfig, the medium answer is three bytes instead of four.
constexpr std::uint32_t kTwoByteMedium = 0x40;

bool isFailure(int status) {
    // Statuses 116 and 117 are over-range markers that convertGiven shows as +3.0 and -3.0, not
    // failures.
    return status != 0 && status != 116 && status != 117;
}

std::int32_t zeroOf(int nDmm) {
    const Card& card = *cardAt(nDmm);
    const MeasureState& s = measureState(nDmm);
    // Gain 'L' uses the low column; every other gain uses 'H'.
    return s.zero[zeroIndex(card.gain == 'L' ? 'L' : 'H', s.modeBits)];
}

Counts zeroCorrected(RawCounts raw, std::int32_t zero) {
    if (isFailure(raw.status)) return {0, readerStatus(raw.status)};
    // Marker statuses and marker counts pass through without the zero taken off.
    if (raw.status != 0 || isMarker(raw.counts)) return {raw.counts, raw.status};
    // Worked in 64 bits and clamped one short of the int32 limits: counts -2147483000 minus zero
    // 1000 clamps to INT32_MIN + 1.
    return {static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{raw.counts} - zero, INT32_MIN + 1, INT32_MAX - 1)),
            0};
}

// A calibration conversion that came back over range or interrupted is an A/D fault.
int asFailure(int status) {
    // A negative status keeps its code. Any other status becomes kAdError, which readerStatus maps
    // to codes.adChecksum.
    return readerStatus(status < 0 ? status : kAdError);
}

// Sends a reader command and receives its answer; a garbled answer is drained so that its rest
// cannot be taken for the next one.
int exchange(int nDmm, std::uint8_t command, std::uint8_t* answer, int n) {
    MeasureState& s = measureState(nDmm);
    // What is left of an answer that came too late must not be taken for this one.
    if (s.staleAnswer) flushReceive(nDmm);
    s.staleAnswer = false;
    int rc = mcuCommand(nDmm, command);
    if (rc == 0) rc = mcuReceiveN(nDmm, answer, n);
    // Only a link error marks the answer stale; the flush then happens at the start of the next
    // exchange.
    if (rc < 0) s.staleAnswer = true;
    return rc;
}

// Slow conversion before the zero value is taken off.
RawCounts slowRaw(int nDmm) {
    // A setting that waited for the end of fast mode goes first; the exchange then leaves fast mode.
    if (DeferredHook deferred = deferredHook()) deferred(nDmm);
    std::array<std::uint8_t, 5> a{};
    const int rc = exchange(nDmm, kSlowRead, a.data(), 5);
    if (rc < 0) return {0, rc};
    const RawCounts r = decodeSlow(a);
    // After a checksum or hardware status, the receiver is drained of the rest of the answer.
    if (r.status == kAdError || r.status == kAdHardware) flushReceive(nDmm);
    return r;
}

bool isAcGroup(int group) {
    return group == 5 || group == 10 || group == 58;
}

// Steps 1 to 5 of the conversion: counts of one reading to the range value (full scale 2.4).
int convertGiven(int nDmm, Counts c, double& v, bool& overRange) {
    MeasureState& s = measureState(nDmm);
    const Card& card = *cardAt(nDmm);
    if (isFailure(c.status)) return c.status;
    overRange = false;
    // On range codes 17 to 21, marker statuses go on through the conversion instead of being shown
    // as ±3.0.
    const bool dcCurrentMarkers = s.funcRange >= 17 && s.funcRange <= 21;
    if (c.status != 0 && !dcCurrentMarkers) {
        v = c.status == 116 ? 3.0 : -3.0;
        overRange = true;
        return 0;
    }
    const RangeEntry* e = rangeEntry(s.funcRange);
    // Type 850 in group 22 reads input '6' and then selects the range's input again, even when the
    // lead reading failed.
    if (card.dmmType == 850 && e->group == 22) {
        // Lead compensation: the same conversion on the leads alone is taken off.
        mcuSetInput(nDmm, '6');
        const Counts lead = readCounts(nDmm);
        mcuSetInput(nDmm, e->input);
        if (isFailure(lead.status)) return lead.status;
        c.counts = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{c.counts} - lead.counts, INT32_MIN, INT32_MAX));
    }
    // At the fast aperture, both converters apply the calibrated fastGain.
    const bool fast = card.apertureCode == kApertureFast;
    const double fastGain = calTableOf(nDmm)->fastGain;
    if (isAcGroup(e->group))
        v = convertAc(c.counts, s.rangeOffset, s.rangeScale, s.acZero != 0, s.funcRange == e->group, fast,
                      fastGain);
    else
        v = convertDc(c.counts, s.rangeOffset, s.rangeScale, fast, fastGain);
    return 0;
}

// An AC path whose configuration word has bit 3 set must be armed again before each reading.
constexpr std::uint32_t kAcRearm = 0x8;

void rearmAcPath(int nDmm) {
    Card& card = *cardAt(nDmm);
    if (!isAcGroup(measureState(nDmm).function) || !(card.mcuConfig & kAcRearm)) return;
    card.configKnown = false; // sent again even though it is the same word
    mcuSetConfig(nDmm, card.mcuConfig);
    // Cards of a type above 860 wait 20 ms after re-arming.
    if (card.dmmType > 860) qvclock::Delay(0.02);
}

int convertOne(int nDmm, double& v, bool& overRange) {
    rearmAcPath(nDmm);
    return convertGiven(nDmm, readCounts(nDmm), v, overRange);
}

// Ranges whose value is a resistance computed against the internal reference.
double referenceRanges(int nDmm, double v) {
    const MeasureState& s = measureState(nDmm);
    // Range 36: x is a tenth of v, capped at 1, and x = 1 counts as open (1e20). With
    // refResistance 1e8, r is 1, so v = 0.5 gives 0.05 / 0.95 ≈ 0.0526.
    if (s.funcRange == 36) {
        const double x = std::min(v * 0.1, 1.0);
        const double r = s.refResistance * 1e-8;
        if (std::fabs(10 - 10 * x) <= 1e-9) return 1e20;
        return x * r / (r - x);
    }
    if (s.function == 92) {
        static constexpr std::array<double, 5> kNominal{3e3, 3e4, 3e5, 3e6, 3e7};
        // funcRange - 92 picks the nominal; this expects function 92 to use ranges 92 to 96.
        // funcRange 93 with refResistance 3.3e4 gives q = 1.1, so v = 0.2 gives 0.22 / 0.9 ≈
        // 0.244.
        const double q = s.refResistance / kNominal[static_cast<std::size_t>(s.funcRange - 92)];
        const double r = q * v / (q - v);
        return r > 0.45 ? 1e20 : r;
    }
    return v;
}

// Steps 6 to 11: over-range, linearity, display scale, range 91, relative mode, extremes.
double finishReading(int nDmm, double v, bool readerOverRange) {
    MeasureState& s = measureState(nDmm);
    const Card& card = *cardAt(nDmm);
    // Type 850 at high gain uses a fixed 0.24 limit and skips the linearity and range-91 steps.
    if (card.dmmType == 850 && card.gain == 'H') {
        if (readerOverRange || std::fabs(v) > 0.24) {
            v = v > 0 ? 1e12 : -1e12;
        } else {
            v *= s.displayScale;
            if (s.relative) v -= s.rangeReference;
        }
    } else {
        bool scale = true;
        if (readerOverRange || std::fabs(v) >= overRangeLimit(s.funcRange)) {
            // The 330 V ranges show how far beyond they are; every other range shows +-1e12.
            if (s.funcRange == 4 || s.funcRange == 9) {
                // Ranges 4 and 9 multiply by 1e13 and still go through the scaling below.
                v *= 1e13;
            } else {
                v = v > 0 ? 1e12 : -1e12;
                scale = false;
            }
        }
        if (scale) {
            if (s.linearize) {
                const auto& ad = calTableOf(nDmm)->ad;
                v = linearity(v, ad[0], ad[1], ad[2]);
            }
            v *= s.displayScale;
            // On range 91, a shown value within 0.1 of 10 is raised by 0.001 and kept as
            // refResistance in ohms: 9.95 becomes 9.951 and then 9.951e6 Ω. Ranges 36 and 92
            // compute against it.
            if (s.funcRange == 91 && std::fabs(10 - v) < 0.1) {
                v += 0.001;
                s.refResistance = v * 1e6;
            }
            if (s.relative) v -= s.rangeReference;
        }
    }
    // Over-range values such as ±1e12 also enter the maximum and minimum.
    s.lastReading = v;
    s.maxReading = std::max(s.maxReading, v);
    s.minReading = std::min(s.minReading, v);
    return v;
}

// Average of `n` slow conversions before the zero value, after `discard` thrown away.
int zeroAverage(int nDmm, int discard, int n, std::int32_t& out) {
    for (int i = 0; i < discard; ++i) {
        const RawCounts r = slowRaw(nDmm);
        // During the thrown-away reads, only a negative status other than kAdError stops; other
        // statuses are ignored.
        if (r.status < 0 && r.status != kAdError) return r.status;
    }
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const RawCounts r = slowRaw(nDmm);
        if (r.status != 0) return asFailure(r.status);
        sum += r.counts;
    }
    // Integer division truncates toward zero; n is at least 1 because selfCal rejects smaller
    // sample counts.
    out = static_cast<std::int32_t>(sum / n);
    return 0;
}

// Mean of `n` conversions on the current path, as counts or as values.
int meanCounts(int nDmm, int n, double& mean) {
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const Counts c = readCounts(nDmm);
        // Any non-zero status, including an over-range marker, ends the mean.
        if (c.status != 0) return c.status;
        sum += c.counts;
    }
    mean = static_cast<double>(sum) / n;
    return 0;
}

int meanValue(int nDmm, int n, double& mean) {
    const MeasureState& s = measureState(nDmm);
    const bool fast = cardAt(nDmm)->apertureCode == kApertureFast;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const Counts c = readCounts(nDmm);
        if (c.status != 0) return c.status;
        // Always converts as DC, with the scale and offset currently in the measure state.
        sum += convertDc(c.counts, s.rangeOffset, s.rangeScale, fast, calTableOf(nDmm)->fastGain);
    }
    mean = sum / n;
    return 0;
}

} // namespace

// Maps reader statuses onto the family's A/D codes; anything else, link errors included, passes
// through unchanged.
int readerStatus(int status) {
    const Codes& codes = family().codes;
    switch (status) {
    case kAdError:
        return codes.adChecksum;
    case kAdHardware:
        return codes.adCondition;
    case kAdInterrupted:
        return codes.adInterrupted;
    default:
        return status;
    }
}

Counts zeroCorrect(int nDmm, RawCounts raw) {
    return zeroCorrected(raw, zeroOf(nDmm));
}

Counts readSlow(int nDmm) {
    return zeroCorrected(slowRaw(nDmm), zeroOf(nDmm));
}

Counts readMedium(int nDmm) {
    const Card& card = *cardAt(nDmm);
    std::array<std::uint8_t, 4> a{};
    const int n = (card.mcuConfig & kTwoByteMedium) ? 3 : 4;
    const int rc = exchange(nDmm, kMediumRead, a.data(), n);
    if (rc < 0) return {0, rc};
    const RawCounts r = decodeMedium(std::span<const std::uint8_t>(a.data(), static_cast<std::size_t>(n)));
    if (r.status == kAdError || r.status == kAdHardware) flushReceive(nDmm);
    return zeroCorrected(r, zeroOf(nDmm));
}

Counts readFast(int nDmm) {
    Card& card = *cardAt(nDmm);
    // The first fast reading enters fast mode; the next MCU command leaves it again.
    if (!card.fastMode) {
        const int rc = fastEnter(nDmm);
        if (rc < 0) return {0, rc};
    }
    const int w1 = fastNextWord(nDmm);
    if (w1 < 0) return {0, w1};
    int w2 = -1;
    // Apertures other than kApertureFast need a second word.
    if (card.apertureCode != kApertureFast) {
        w2 = fastNextWord(nDmm);
        if (w2 < 0) return {0, w2};
    }
    const std::int32_t zero = (card.mcuConfig & kFastAdMode) ? measureState(nDmm).fastOffset : zeroOf(nDmm);
    return zeroCorrected(decodeFast(static_cast<std::uint16_t>(w1), w2), zero);
}

Counts readAveraged(int nDmm, int samples) {
    if (samples < 2 || samples > 64) return {0, family().codes.paramError};
    std::int64_t sum = 0;
    for (int i = 0; i < samples; ++i) {
        const RawCounts r = slowRaw(nDmm);
        // The first failing conversion returns its counts with the status mapped, without taking
        // off the zero.
        if (r.status != 0) return {r.counts, readerStatus(r.status)};
        sum += r.counts;
    }
    // The truncated mean has the zero taken off once.
    return zeroCorrected({static_cast<std::int32_t>(sum / samples), 0}, zeroOf(nDmm));
}

Counts readCounts(int nDmm) {
    const Card& card = *cardAt(nDmm);
    const MeasureState& s = measureState(nDmm);
    // Order of choice: averaging, then slow below aperture code 15, then the fast channel on its
    // card type when available, else medium.
    if (s.sampleCount > 1) return readAveraged(nDmm, s.sampleCount);
    if (card.apertureCode < 15) return readSlow(nDmm);
    if (card.dmmType == family().fastChannelType && card.fastAvailable) return readFast(nDmm);
    return readMedium(nDmm);
}

void discardReading(int nDmm) {
    (void)readCounts(nDmm);
}

int takeReading(int nDmm, double& value) {
    // A branch hook that returns true supplies the value and status and skips every step below.
    if (BranchHook branch = branchHook()) {
        int status = 0;
        if (branch(nDmm, value, status)) return status;
    }
    MeasureState& s = measureState(nDmm);
    double v = 0;
    bool over = false;
    int rc = convertOne(nDmm, v, over);
    if (rc != 0) return rc;
    v = referenceRanges(nDmm, v);
    if (ReadbackHook readback = readbackHook()) readback(nDmm, v);
    if (s.autoRange) {
        // At most one range step per call; after a change, the first reading on the new range is
        // thrown away and the reading is taken again.
        const int next = autorangeStep(s.funcRange, v, cardAt(nDmm)->dmmType);
        if (next != s.funcRange) {
            rc = selectFuncRange(nDmm, next);
            if (rc < 0) return rc;
            discardReading(nDmm);
            rc = convertOne(nDmm, v, over);
            if (rc != 0) return rc;
            v = referenceRanges(nDmm, v);
        }
    }
    value = finishReading(nDmm, v, over);
    if (ReadingHook hook = readingHook()) value = hook(nDmm, value);
    return 0;
}

int convertCounts(int nDmm, Counts counts, double& value) {
    double v = 0;
    bool over = false;
    if (int rc = convertGiven(nDmm, counts, v, over)) return rc;
    // Unlike takeReading, there is no AC re-arm, readback hook or auto-ranging; only the counts
    // given are converted.
    value = finishReading(nDmm, referenceRanges(nDmm, v), over);
    if (ReadingHook hook = readingHook()) value = hook(nDmm, value);
    return 0;
}

double toBaseUnit(const char* unit, double value) {
    // Only the first character counts: toBaseUnit("kOhm", 2.2) gives 2200. A null unit or any
    // other first letter leaves the value unchanged.
    switch (unit ? unit[0] : '\0') {
    case 'k':
        return value * 1e3;
    case 'M':
        return value * 1e6;
    case 'm':
        return value * 1e-3;
    case 'u':
        return value * 1e-6;
    case 'n':
        return value * 1e-9;
    case 'p':
        return value * 1e-12;
    default:
        return value;
    }
}

int selfCal(int nDmm, int samples) {
    if (samples < 1) return family().codes.paramError;
    MeasureState& s = measureState(nDmm);
    Card& card = *cardAt(nDmm);
    const int code = s.funcRange;
    const int aperture = card.apertureCode;
    // With the table cleared, every conversion during calibration is uncorrected. A failure leaves
    // it all zero.
    std::fill(std::begin(s.zero), std::end(s.zero), 0);

    // Calibrates on range 90, at aperture 5 for type 850 and 9 for the others.
    int rc = selectFuncRange(nDmm, 90);
    if (rc >= 0) rc = selectAperture(nDmm, card.dmmType == 850 ? 5 : 9);
    if (rc >= 0 && card.dmmType == 850) {
        const Counts c = readAveraged(nDmm, 12);
        rc = c.status == 0 ? 0 : asFailure(c.status);
        // Type 850 fills every zero entry with one 12-sample average.
        if (rc == 0) std::fill(std::begin(s.zero), std::end(s.zero), c.counts);
    } else if (rc >= 0) {
        std::int32_t a = 0, b = 0, c = 0, d = 0;
        rc = zeroAverage(nDmm, 3, samples, a);
        if (rc == 0) rc = selectAperture(nDmm, 10);
        if (rc == 0) rc = zeroAverage(nDmm, 3, samples, b);
        // Only a timeout from the gain change stops calibration; a refusal is ignored. Here d, at
        // aperture 10 and gain 'H', is read before c, at aperture 9, yet both are stored in the
        // order a, b, c, d.
        if (rc == 0) rc = mcuSetGain(nDmm, 'H') == family().codes.timeout ? family().codes.timeout : 0;
        if (rc == 0) rc = zeroAverage(nDmm, 3, samples, d);
        if (rc == 0) rc = selectAperture(nDmm, 9);
        if (rc == 0) rc = zeroAverage(nDmm, 3, samples, c);
        if (rc == 0) {
            s.zero[0] = a;
            s.zero[1] = b;
            s.zero[2] = c;
            s.zero[3] = d;
        }
    }
    // Every card with the fast channel calibrates it; one whose channel failed its set-up fails here.
    if (rc == 0 && card.dmmType == family().fastChannelType) rc = fastApertureCal(nDmm);

    // The previous range and aperture are selected again even after a failure. The first error is
    // returned, checked in the order: calibration, range, aperture.
    const int restore = selectFuncRange(nDmm, code);
    const int restoreAperture = selectAperture(nDmm, aperture);
    if (rc != 0) return rc;
    if (restore < 0) return restore;
    return restoreAperture < 0 ? restoreAperture : 0;
}

int fastApertureCal(int nDmm) {
    MeasureState& s = measureState(nDmm);
    DmmCalTable& t = *calTableOf(nDmm);
    mcuSetAdMode(nDmm, 38);
    installConfigWord(nDmm, 0xC80990);
    mcuSetGain(nDmm, 'L');
    mcuSetInput(nDmm, '2');
    // fastOffset and fastGain are reset so the measurements below are not corrected by earlier
    // values. The four set-up commands' results are not checked.
    s.fastOffset = 0;
    t.fastGain = 1.0;

    // Without the fast channel there are no fast readings to calibrate with.
    int rc = cardAt(nDmm)->fastAvailable ? selectAperture(nDmm, kApertureFast) : kFastCalFailed;
    double offset = 0;
    if (rc == 0) rc = meanCounts(nDmm, 100, offset);
    // An offset larger than 1e7 counts in magnitude fails.
    if (rc == 0 && std::fabs(offset) > 1e7) rc = kFastCalFailed;
    if (rc == 0) s.fastOffset = static_cast<std::int32_t>(offset);

    double a = 0, b = 0;
    if (rc == 0) rc = selectAperture(nDmm, 16);
    if (rc == 0) {
        mcuInternalSource(nDmm, true);
        mcuSetInput(nDmm, '1');
        // meanValue converts with this scale and offset, so both fast and slow means are in volts
        // on the same footing.
        s.rangeScale = 2.5 * t.vdc[1].gain;
        s.rangeOffset = t.vdc[1].offset;
        discardReading(nDmm);
        discardReading(nDmm);
        rc = meanValue(nDmm, 4, a);
    }
    // The slow mean a must lie within -0.8 to -0.3 and the fast mean b within -0.9 to -0.3. Then
    // fastGain = a / b, so a = -0.5 and b = -0.52 give about 0.9615.
    if (rc == 0 && (a < -0.8 || a > -0.3)) rc = kFastCalFailed;
    if (rc == 0) rc = selectAperture(nDmm, kApertureFast);
    if (rc == 0) rc = meanValue(nDmm, 50, b);
    if (rc == 0 && (b < -0.9 || b > -0.3)) rc = kFastCalFailed;
    if (rc == 0) t.fastGain = a / b;
    // The internal source is switched off on every path, failures included.
    mcuInternalSource(nDmm, false);
    // Reader over-range or an interrupted conversion is a failed calibration, not a link failure.
    return rc > 0 ? kFastCalFailed : rc;
}

} // namespace tolcore
