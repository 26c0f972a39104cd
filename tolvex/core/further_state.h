// Working state of the further measurement functions (counter, triggers and buffers, temperature
// sensors, sources, relays), one record per DMM slot, and what each family tells the shared code of
// them: its status codes and the two places where its reading path differs (how a buffered answer
// becomes a value, how long one conversion takes).
#pragma once

#include "convert.h"

#include <cstdint>

namespace tolcore {

// Trigger system states, as the card reports them.
enum TriggerState : int { kTrigIdle = 0, kTrigArmed = 1, kTrigRunning = 2, kTrigDone = 3 };

struct FurtherState {
    // External cold-junction sensor line: T = (v - offset) / slope + tempOffset.
    double sensorOffset = 0.0;
    double sensorSlope = 0.01; // volts per degree
    double sensorTempOffset = 0.0;
    // RTD nominal resistance and the band its resistance falls in (0..3).
    double rtdR0 = 100.0;
    int rtdBand = 1;
    // Counter.
    int counterLocked = 0;
    double positiveWidth = 0.0; // last positive pulse width measured, seconds
    int totalizerOn = 0;
    // Triggers and buffers.
    int trigState = kTrigIdle;
    int trigCount = 0; // readings asked for
    int readIndex = 0; // next buffered reading to hand out
    int stored = 0;    // readings the card reported stored so far
    int trigSource = 0, trigPolarity = 0, trigPresetCount = 1, trigBuffered = 0;
    int burstSize = 0;
    double readInterval = 0.0; // seconds, 0 = as fast as the aperture allows
    long longRemaining = 0;    // readings still to come in a long acquisition
    int longMode = 0;
    // Sources and the rest of the card.
    double dcSource = 0.0, acSource = 0.0, acFrequency = 0.0, dcCurrent = 0.0;
    double inductFrequency = 1000.0, capsLevel = 1.0, capsParallelR = 1e10;
    int capsAverage = 1, capsSamples = 1;
    int sourceMode = 'V';
    int trimDac = 0;
    int offsetOhms = 0;
    double compThreshold = 0.0;
    int relayBits = 0;  // the relay bits of the 'I' value
    int lastGroup = -1; // function group of the previous selection
};

// The state of a slot. It belongs to one opening of the card: a card opened again (a new session)
// starts from the template, and an acquisition of the old session no longer holds the card.
FurtherState& furtherState(int nDmm);

// The family's side of the further functions.
struct FurtherFamily {
    // Status codes.
    int paramError;        // argument outside its range
    int counterRanging;    // no edge within the counter's window, or the counter locked
    int busy;              // an acquisition owns the card / the next reading is not taken yet
    int noReading;         // no acquisition pending, or past its last reading
    int triggerTimeout;    // the acquisition did not complete within its own length and 2 s
    int sampleCount;       // reading count outside 1..buffer size
    int samplingParam;     // burst layout or read interval out of range
    int disarmFailed;      // the card refused to disarm (0: its refusal as it came)
    int overRangePos;      // a value over range (0: reported through the value alone)
    int overRangeNeg;      //
    int readInterval;      // the read interval no longer fits the conversion time
    int tempLow;           // cold junction below -10 degrees C
    int tempHigh;          // cold junction above 60 degrees C
    int wrongThermocouple; // thermocouple letter not one of the eight types
    // A reading of the buffer (or the sense terminals) in the slow reader's format, taken through
    // the family's conversion: 0 or a failure.
    int (*convertAnswer)(int nDmm, RawCounts raw, double& value);
    // Seconds one conversion takes at the slot's present setting.
    double (*conversionSeconds)(int nDmm);
    // Called before an acquisition is armed (a setting the card still owes; none: nullptr).
    void (*beforeArm)(int nDmm);
};

void installFurtherFamily(const FurtherFamily& family);
const FurtherFamily& furtherFamily();

} // namespace tolcore
