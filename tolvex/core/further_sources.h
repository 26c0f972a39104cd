// The sources (DC and AC voltage, DC current) and the set-up of the capacitance and inductance
// measurements, for both families. The exports apply their own guard first (and their family's
// limits where the cards differ); the codes are the family's (further_state.h).
#pragma once

#include <cstdint>

namespace tolcore {

// DC voltage source, -10..10 V: the level, then the source on.
int sourceDcVolts(int nDmm, double volts);
// DC current source, -12..12 mA.
int sourceDcCurrent(int nDmm, double amperes);
// AC voltage source: 0..maxVolts at 1..65535 Hz; from 1500 Hz on the RMS converter runs fast.
int sourceAcVolts(int nDmm, double volts, double maxVolts, double hertz);
// The AC source's frequency, asked with the family's command byte (answered in millihertz).
int sourceFrequency(int nDmm, std::uint8_t command, double* hertz);
// Source mode 'V' plain or 'C' with the readback correction.
int sourceSetMode(int nDmm, int mode);

// Capacitance averaging: average and samples 1..255.
int capsAveraging(int nDmm, int average, int samples);
// AC-capacitance test level, clamped to 0.1..5.0 V.
int capsTestLevel(int nDmm, double volts);
// Open-terminal calibration of the AC method: 0, notOpen when the terminals are not open, failed
// for any other refusal, or a link failure.
int capsOpenCal(int nDmm, int notOpen, int failed);
// The parallel resistance of the last AC-capacitance reading, asked with the family's command byte
// (answered in tens of ohms); overRangePos when it is 1e10 or more (no resistance found).
int capsParallelR(int nDmm, std::uint8_t command, double* ohms);
// Inductance test frequency 10..65535 Hz, and the inductor's quality factor.
int inductFrequency(int nDmm, double hertz);
int inductQ(int nDmm, double* q);

} // namespace tolcore
