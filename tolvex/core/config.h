// Function-range, aperture and reading state of a DMM slot, and the two selections that change it:
// selectFuncRange (signal path, conversion constants, display texts) and selectAperture (A/D clock,
// integration length, averaging).
//
// For the session layer (DMMInit, DMMTerminate, loading a calibration record): include this header
// and "reading.h". After a record is loaded call selectFuncRange(nDmm, measureState(nDmm).funcRange)
// so the range takes its constants from the new table; DMMInit then calls selfCal(nDmm, 2) and
// selectAperture(nDmm, 9) (reading.h / here), and its self-test selects code 55, takes one
// takeReading() and restores the previous code with selectFuncRange. resetMeasureState() puts a
// slot back to the template values when the library loads or a slot is closed.
#pragma once

#include "caltable.h"

#include <cstdint>

namespace tolcore {

inline constexpr int kMeasureSlots = 18; // the larger family's slot count

struct MeasureState {
    // Function-range.
    int funcRange = 3;
    int function = 0;
    double rangeScale = 2.5;
    double rangeOffset = 0.0;
    double displayScale = 100.0;
    char unitString[8] = "V";
    char rangeLabel[16] = "240V"; // room for the longest label ("900mV Source")
    char formatString[16] = "%+09.6f";
    // Aperture.
    double apertureSeconds = 0.533333;
    int sampleCount = 4;
    double adClock = 9830400.0;
    int modeBits = 0x20;
    int exponent = 15;    // integration length last programmed (-1 unknown)
    int rateValue = 0;    // TVX840/TVX850 readings per second
    bool fastRms = false; // fast RMS on: configuration bit 17 cleared
    // Reading.
    int acZero = 1;
    int linearize = 1;
    int busy = 0;
    std::int32_t zero[4] = {0, 0, 0, 0}; // zeroA..zeroD
    std::int32_t fastOffset = 0;         // fast-aperture zero in counts
    double reference = 0.0;              // relative reference, base unit
    double rangeReference = 0.0;         // the same in the display unit
    int relative = 0;
    int autoRange = 0;
    double lastReading = 0.0;
    double minReading = 4.0e7;
    double maxReading = -4.0e7;
    double refResistance = 1.0e7; // internal reference measured on range 91, ohms
    double cjVolts = 0.0;         // cold-junction value added to thermocouple references
    char tempUnits = 'C';
    int savedAperture = -1;
    bool staleAnswer = false; // a reader answer timed out; drain before the next one // aperture kept while
                              // the capacitance group is selected
};

// The state of a slot (nDmm must be a valid slot number).
MeasureState& measureState(int nDmm);
bool validSlot(int nDmm);
void resetMeasureState(int nDmm);

// The calibration table the session layer keeps for the slot; ranges take gain and offset here.
// Installed by the session layer (nullptr: default constants, gain 1 and offset 0).
// Self-calibration writes the fast-aperture gain back into it.
using CalTableLookup = DmmCalTable* (*)(int nDmm);
void installCalTableLookup(CalTableLookup lookup);
DmmCalTable* calTableOf(int nDmm);

// Sets up function-range `code` (validated by the caller): signal path, constants, texts. Returns 0,
// the card's refusal of a 'Z' configuration, or a link error.
int selectFuncRange(int nDmm, int code);
// The library's own set-up of a group after the table's (an RTD band, a source level): called at
// the end of every function-range selection. None by default.
using RangeHook = void (*)(int nDmm, int code);
void installRangeHook(RangeHook hook);
RangeHook rangeHook();

// The library's re-application of the read interval after every aperture selection: its result is
// the selection's. None by default.
using ApertureHook = int (*)(int nDmm);
void installApertureHook(ApertureHook hook);
ApertureHook apertureHook();

// Sets aperture code 0..30 (validated by the caller). Returns 0 or a link error.
int selectAperture(int nDmm, int code);
// Re-expresses the relative reference in the range's display unit and picks the display format.
void applyReference(int nDmm);

// Installs a configuration word the way every range change does: bits 0-2 kept, bits 4-5 the A/D
// mode, bit 17 set while fast RMS is off; sent only when it differs from the card's.
int installConfigWord(int nDmm, std::uint32_t word);
// The word a 'Z' configuration leaves on the card: the table word with bits 0-2, the A/D mode
// and bit 17 of the current word.
std::uint32_t mergedConfigWord(std::uint32_t current, std::uint32_t word);

// Integration length command of the card's A/D (exponent as two hex digits, status answered).
inline constexpr std::uint8_t kIntegrationCommand = 'E';

} // namespace tolcore
