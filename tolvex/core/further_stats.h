// Statistics on readings, for both families: the running extremes as text, the deviation from the
// relative reference, the last reading in dB, the AC input's waveform figures and the sense
// terminals. The exports apply their own guard first; the codes are the family's (further_state.h).
#pragma once

namespace tolcore {

// The value with the range's format and unit.
int statValueText(int nDmm, double value, char* text);
int statMinText(int nDmm, char* text);
int statMaxText(int nDmm, char* text);
int statSpanText(int nDmm, char* text); // maximum minus minimum

// 100 x (reading - reference) / reference; paramError without a reference.
int statDeviation(int nDmm, double* percent);
int statDeviationText(int nDmm, char* text);
// 20 log10 of the last reading in the base unit against 1 (dBV); over range: the family's codes.
int statDecibel(int nDmm, double* dB);
int statDecibelText(int nDmm, char* text);

// The AC input's figures: 'P' peak-to-peak, 'C' crest factor, 'M' median.
int statAcFigure(int nDmm, char which, double* value);
// The sense terminals: 'H' high, 'L' low, 'D' between them, 'T' the internal test voltage.
int statSense(int nDmm, char which, double* volts);

} // namespace tolcore
