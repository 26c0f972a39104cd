// Working state of the further measurement functions (counter, triggers and buffers, temperature
// sensors, sources, relays), one record per DMM slot beside DmmRecord, and the guard they share.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tvx {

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

FurtherState& furtherState(int nDmm);

// The guard of a further function: -3 when not initialised, 119 below minType (0 any) or when the
// selected function group is not one of `groups` (none given: any group).
int furtherGuard(int nDmm, int minType, std::initializer_list<int> groups = {});

// Steps the session layer's shutdown and start-up take from here (MeasurementSteps of
// dmm_steps.h): the trim DAC off, and the cold-junction EMF of the slot's type from its cjTemp.
void trimDacOffStep(int nDmm);
void coldJunctionStep(int nDmm);
// Entering the capacitance group: its acquisition (the internal source) on.
void capacitanceStep(int nDmm);

} // namespace tvx
