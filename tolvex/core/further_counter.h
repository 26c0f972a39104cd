// The counter on the AC input (period, frequency, pulse widths, duty cycle, input range) and the
// totalizer, for both families. The exports apply their own guard first; these take a guarded slot
// and answer with the family's codes (further_state.h).
#pragma once

namespace tolcore {

// furtherFamily().counterRanging while a range change holds the counter, else 0.
int counterLockStatus(int nDmm);

int counterPeriod(int nDmm, double* seconds);
int counterFrequency(int nDmm, double* hertz);
int counterWidth(int nDmm, int polarity, double* seconds); // polarity 1 positive, 0 negative
int counterDutyCycle(int nDmm, double* percent);
// The texts of the counter figures; their length, or the failure of the reading.
int counterPeriodText(int nDmm, char* text);
int counterFrequencyText(int nDmm, char* text);
int counterWidthText(int nDmm, int polarity, char* text);
int counterDutyCycleText(int nDmm, char* text);

// Counter input range 0..7; the counter stays locked while the change is on its way.
int counterSetRange(int nDmm, int range);

int totalizerStart(int nDmm, int mode); // mode 0 rising, 1 falling edges
int totalizerRead(int nDmm, unsigned* count);
int totalizerStop(int nDmm);
// The totalizer counts one for every `divider` input events (1..65535).
int totalizerDivider(int nDmm, int divider);

} // namespace tolcore
