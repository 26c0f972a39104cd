// Triggered and buffered acquisition, for both families: the card takes a number of readings into
// its own buffer on a software, external, level or delayed trigger, paced by the read interval,
// and the host reads them back one by one through the family's conversion of a reading. While an
// acquisition owns the card, the plain reading is refused (MeasureState::busy).
//
// The exports apply their own guard first; these take a guarded slot and answer with the family's
// codes (further_state.h). Readings over range answer the family's over-range codes with the value.
#pragma once

namespace tolcore {

// 120 readings when the A/D answers in its 16-bit format, else 80.
int bufferSize(int nDmm);

// Arming (refused with furtherFamily().busy over a pending acquisition).
int triggerSoftware(int nDmm, int count);
int triggerExternal(int nDmm, int count);
int triggerLevel(int nDmm, int falling, double level, int count); // level in the display unit
int triggerDelayed(int nDmm, double delaySeconds, int count);
int triggerBurst(int nDmm, int bursts, int count, double intervalSeconds);
int triggerLong(int nDmm, int mode, int count, double intervalSeconds);

// 1 when the readings asked for are all taken, 0 before, or a link failure.
int triggerReady(int nDmm);
// The next reading of the acquisition, as a value or as text with its unit.
int bufferRead(int nDmm, double* value);
int bufferReadText(int nDmm, char* text);
// A reading of a burst acquisition: a whole burst into `values`, or one reading by its index.
int burstRead(int nDmm, int burst, double* values);
int burstReading(int nDmm, int index, double* value);
int longTriggerRead(int nDmm, double* value);
int triggerDisarm(int nDmm);

// Triggered measurement: set up (source 0 software, 1 external, 2 level; buffered: the whole count)
// and take the next reading, arming as set up when nothing is pending.
int triggerSetup(int nDmm, int source, int count, int polarity, bool buffered);
int triggerMeasurement(int nDmm, double* value);
int triggerInfo(int nDmm, int* state, int* count, int* stored);

int triggerSetSync(int nDmm, int mode, int line);
int triggerSetPolarity(int nDmm, int polarity);
// The read interval in seconds (0: as fast as a conversion allows).
int readIntervalSet(int nDmm, double seconds);
int readIntervalGet(int nDmm, double* seconds);

} // namespace tolcore
