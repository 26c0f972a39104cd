/*
 * Keeps the measuring state of every slot and the two selections that rewrite it. selectFuncRange
 * looks up a range entry and runs the steps for leaving one group and entering another. It then
 * installs conversion constants from the slot's calibration table, which is the session layer's
 * table or a built-in default. Next it sends the path either as one 'Z' configuration or as
 * separate input, gain, high/low and gain-step settings followed by a configuration word.
 * selectAperture stores the sample count, clock and mode bits, programs the configuration word and
 * integration length, and moves the fast channel in or out by code. Both selections collect status
 * the same way: the first link time-out wins, and refusals are kept only where the family reports
 * them.
 */
#include "config.h"

#include "card.h"
#include "family.h"
#include "fast.h"
#include "mcu.h"
#include "reading.h"
#include "tables.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <qvclock/clock.h>

namespace tolcore {
namespace {

// Indexed directly by nDmm with no bounds check, so callers must hold a slot that passes
// validSlot.
std::array<MeasureState, kMeasureSlots> gState;
CalTableLookup gLookup = nullptr;

// Constants of an uncalibrated card: unit gains, no offsets, the default A/D linearity.
DmmCalTable makeDefaultTable() {
    DmmCalTable t;
    t.ad = {1.0, 42.0, 1.0};
    t.caps.fill(1.0);
    return t;
}
// One default table per slot, so calTableOf always has a pointer to give and writes through it
// never reach another slot.
std::array<DmmCalTable, kMeasureSlots> gDefaultTables = [] {
    std::array<DmmCalTable, kMeasureSlots> t;
    t.fill(makeDefaultTable());
    return t;
}();

// Together these mask bits 0-2, 4-5 and 17 (0x20037), the card-side part of a configuration word
// that survives a range change.
constexpr std::uint32_t kKeptBits = 0x7;     // bits 0-2 survive a new word
constexpr std::uint32_t kModeMask = 0x30;    // A/D mode bits
constexpr std::uint32_t kSlowRms = 1u << 17; // set while fast RMS is off
constexpr std::uint32_t kFastAdMode = 0x1;   // the A/D's 2.5 us mode

// snprintf cuts the text to N-1 characters and always terminates it, so an overlong label is
// shortened rather than overflowing.
template <std::size_t N> void copyText(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src);
}

// Capacitance sections hold only a gain, so their offset is 0. CalSection::None yields a
// value-initialised pair.
OffsetGain calibrationOf(const RangeEntry& e, const DmmCalTable& t) {
    const auto i = static_cast<std::size_t>(e.calIndex);
    switch (e.cal) {
    case CalSection::Vdc:
        return t.vdc[i];
    case CalSection::Vac:
        return t.vac[i];
    case CalSection::Idc:
        return t.idc[i];
    case CalSection::Iac:
        return t.iac[i];
    case CalSection::Ohm4w:
        return t.ohm4w[i];
    case CalSection::Ohm2w:
        return t.ohm2w[i];
    case CalSection::Caps:
        return {0.0, t.caps[i]};
    case CalSection::None:
        break;
    }
    return {};
}

bool isTemperatureGroup(int group) {
    return group == 43 || group == 52 || group == 81;
}

void installConstants(int nDmm, const RangeEntry& e, const Card& card) {
    MeasureState& s = gState[nDmm];
    const int hw = static_cast<int>(card.hwWord & 0xF);
    const OffsetGain og = calibrationOf(e, *calTableOf(nDmm));
    // The hardware version is taken from bits 0-3 of the bridge word. With gain 1.0 and a range
    // factor of 1, rangeScale is 2.5, the template value.
    s.rangeScale = 2.5 * og.gain * rangeFactor(e, hw);
    s.rangeOffset = og.offset;
    s.displayScale = rangeDisplayScale(e, card.dmmType);
    // The degree text depends on tempUnits: any value other than 'F' gives the Celsius text.
    if (isTemperatureGroup(e.group))
        copyText(s.unitString, s.tempUnits == 'F' ? "\xB0"
                                                    "F "
                                                  : "\xB0"
                                                    "C ");
    else
        copyText(s.unitString, e.unit);
    copyText(s.rangeLabel, e.label);
}

// AC volts (and the AC source on the same path) carry their compensation code in bits 12-16.
std::uint32_t acCompensation(const RangeEntry& e, const DmmCalTable& t) {
    // In group 5, code 5 takes vacConfig[0] and code 6 takes vacConfig[1]. In group 58, code 58
    // takes entry 1 and any other code takes entry 2. All other groups add no bits.
    if (e.group == 5) return t.vacConfig[e.code - 5];
    if (e.group == 58) return t.vacConfig[e.code == 58 ? 1 : 2];
    return 0;
}

// Keeps the first link time-out; the card's refusals of settings do not stop a selection and
// are not reported.
void keepLinkError(int& rc, int status) {
    // rc is replaced only while it is not negative, so an earlier negative code is never
    // overwritten.
    if (status == family().codes.timeout && rc >= 0) rc = status;
}

// A refused setting does not stop the selection either, but the caller learns of the first one
// (a link time-out still wins).
void keepRefusal(int& rc, int status) {
    keepLinkError(rc, status);
    // A refusal fills rc only when nothing has been recorded yet, so the first refusal is the one
    // reported.
    if (status == family().codes.settingRefused && family().reportsRefusedSettings && rc == 0) rc = status;
}

int sendExplicitPath(int nDmm, const RangeEntry& e, const Card& card) {
    int rc = 0;
    // Each setting is sent even after an earlier one failed. An input of 0 means that no input
    // setting is sent.
    if (e.input) keepRefusal(rc, mcuSetInput(nDmm, e.input));
    keepRefusal(rc, mcuSetGain(nDmm, e.gain));
    keepRefusal(rc, mcuSetHiLo(nDmm, e.high));
    keepRefusal(rc, mcuSetGainStep(nDmm, e.gainStep));
    // A range word of 0 means that the range installs no configuration word.
    const std::uint32_t word = rangeWord(e, static_cast<int>(card.hwWord & 0xF));
    if (word != 0) keepLinkError(rc, installConfigWord(nDmm, word | acCompensation(e, *calTableOf(nDmm))));
    return rc;
}

// One 'Z' sets the whole path; the card applies the companion settings itself, so the caches
// take them without sending anything.
int sendConfiguration(int nDmm, const RangeEntry& e, Card& card) {
    const int status = mcuSelectConfig(nDmm, e.zConfig);
    // On a time-out the caches are left untouched.
    if (status == family().codes.timeout) return status;
    if (status != 0) { // refused: the card's settings are unknown now
        // Setting these to -1 forces the next explicit settings to be sent again.
        card.input = card.hiLo = card.gainStep = card.gain = -1;
        card.configKnown = false;
        return status;
    }
    card.input = e.input;
    card.hiLo = e.high;
    card.gainStep = e.gainStep;
    card.gain = e.gain;
    card.mcuConfig = mergedConfigWord(card.mcuConfig, e.word);
    return 0;
}

// Nothing happens when the group is unchanged. Entering group 44 stores the current aperture.
// Leaving group 44 restores that aperture before clearing it and turns the internal source off. On
// types 880 and above, leaving groups 44, 57 or 58 also turns the DC source off.
void groupTransition(int nDmm, int from, int to, const Card& card) {
    MeasureState& s = gState[nDmm];
    if (from == to) return;
    if (to == 44) s.savedAperture = card.apertureCode;
    if (from == 44) {
        if (s.savedAperture >= 0) selectAperture(nDmm, s.savedAperture);
        s.savedAperture = -1;
        mcuInternalSource(nDmm, false);
        if (card.dmmType >= 880) mcuDcSource(nDmm, false);
    }
    if ((from == 57 || from == 58) && card.dmmType >= 880) mcuDcSource(nDmm, false);
}

} // namespace

bool validSlot(int nDmm) {
    return nDmm >= 0 && nDmm < kMeasureSlots && nDmm < family().slotCount;
}

MeasureState& measureState(int nDmm) {
    return gState[static_cast<std::size_t>(nDmm)];
}

void resetMeasureState(int nDmm) {
    if (nDmm < 0 || nDmm >= kMeasureSlots) return;
    gState[static_cast<std::size_t>(nDmm)] = MeasureState{};
}

void installCalTableLookup(CalTableLookup lookup) {
    gLookup = lookup;
}

DmmCalTable* calTableOf(int nDmm) {
    DmmCalTable* t = gLookup ? gLookup(nDmm) : nullptr;
    return t ? t : &gDefaultTables[static_cast<std::size_t>(nDmm)];
}

std::uint32_t mergedConfigWord(std::uint32_t current, std::uint32_t word) {
    // For example, current 0x20035 and word 0x1200 give 0x1200 | 0x20035 = 0x21235.
    return (word & ~(kKeptBits | kModeMask | kSlowRms)) | (current & (kKeptBits | kModeMask | kSlowRms));
}

int installConfigWord(int nDmm, std::uint32_t word) {
    Card* card = cardAt(nDmm);
    const MeasureState& s = gState[nDmm];
    // Unlike mergedConfigWord, the mode bits come from the last aperture's modeBits, and bit 17
    // comes from fastRms rather than from the card's word.
    const std::uint32_t next = (word & ~(kKeptBits | kModeMask | kSlowRms)) | (card->mcuConfig & kKeptBits) |
                               static_cast<std::uint32_t>(s.modeBits) | (s.fastRms ? 0 : kSlowRms);
    return mcuSetConfig(nDmm, next);
}

void applyReference(int nDmm) {
    MeasureState& s = gState[nDmm];
    const RangeEntry* e = rangeEntry(s.funcRange);
    if (!e) return;
    if (const char* f = rangeFormat(*e, cardAt(nDmm)->dmmType)) copyText(s.formatString, f);
    // Group 44 ignores refFactor and uses the reference unscaled.
    if (e->refFactor != 0) s.rangeReference = s.reference * e->refFactor;
    if (e->group == 44) s.rangeReference = s.reference;
}

int selectFuncRange(int nDmm, int code) {
    const RangeEntry* e = rangeEntry(code);
    Card* card = cardAt(nDmm);
    if (!e || !card) return family().codes.paramError;
    MeasureState& s = gState[nDmm];
    const int previous = s.function;
    s.funcRange = code;
    s.function = e->group;
    // The state is updated and the group transition runs before any constants are installed or any
    // command is sent.
    groupTransition(nDmm, previous, e->group, *card);
    installConstants(nDmm, *e, *card);

    int rc = e->zConfig ? sendConfiguration(nDmm, *e, *card) : sendExplicitPath(nDmm, *e, *card);
    keepLinkError(rc, mcuSetAdMode(nDmm, e->adMode));
    applyReference(nDmm);
    // Texts and reference are already current here. A negative rc skips the steps below, while a
    // positive refusal continues through them.
    if (rc < 0) return rc;

    // With the fast aperture active, codes 60, 95 and 96 pass through aperture 29 and back, which
    // programs the fast configuration word and delay again on the new path.
    if ((code == 60 || code == 95 || code == 96) && card->apertureCode == kApertureFast) {
        keepLinkError(rc, selectAperture(nDmm, 29));
        keepLinkError(rc, selectAperture(nDmm, kApertureFast));
    }
    // A new configuration settles over one conversion; AC paths settle on their own.
    if (e->zConfig && rc == 0) discardReading(nDmm);
    // The hook runs even when rc holds a refusal.
    if (RangeHook hook = rangeHook()) hook(nDmm, code);
    return rc;
}

int selectAperture(int nDmm, int code) {
    Card* card = cardAt(nDmm);
    if (!card || code < 0 || code >= kApertureCount) return family().codes.paramError;
    MeasureState& s = gState[nDmm];
    const ApertureEntry& a = apertureEntry(code);
    // The request is recorded before anything is sent, so a link error still leaves the new code
    // in place.
    card->apertureCode = code;
    s.sampleCount = a.samples;
    s.adClock = a.clock;
    s.modeBits = a.modeBits;
    int rc = 0;
    // Bit 0 of the configuration word marks the fast mode. Because bit 0 is one of the kept bits,
    // installConfigWord carries it across later range changes.
    const std::uint32_t word = (card->mcuConfig & ~(kModeMask | kFastAdMode)) | a.modeBits;
    if (code == kApertureFast) {
        s.apertureSeconds = 2.5e-6;
        keepLinkError(rc, mcuSetConfig(nDmm, word | kFastAdMode));
        qvclock::Delay(0.07);
    } else {
        keepLinkError(rc, mcuSetConfig(nDmm, word));
        // The integration length is sent only when it changed. A failed send stores -1, so the
        // next selection sends it again.
        if (s.exponent != a.exponent) {
            const std::uint8_t e = a.exponent;
            const int status = mcuCommandStatus(nDmm, kIntegrationCommand, {}, {&e, 1});
            keepLinkError(rc, status);
            s.exponent = status == 0 ? a.exponent : -1;
        }
        s.apertureSeconds = apertureSeconds(code, s.sampleCount);
        if (rc >= 0 && s.function != 44) discardReading(nDmm);
    }
    if (rc < 0) return rc;
    // For example, code 9 leaves fast mode, while code 29 enters it when the card has the channel.
    if (code < 15)
        keepLinkError(rc, leaveFastIfOn(nDmm));
    else if (card->fastAvailable && !card->fastMode)
        keepLinkError(rc, fastEnter(nDmm));
    if (rc < 0) return rc;
    // The read interval must still fit the new aperture.
    if (ApertureHook hook = apertureHook()) return hook(nDmm);
    return 0;
}

} // namespace tolcore
