/* tolvex further measurement functions: counter, triggered and buffered acquisition, statistics,
 * temperature, capacitance and inductance, the TVX880 sources, the trim DAC, relay cleaning and the
 * calibration service functions. Same conventions as tolvex.h; texts are written into buffers of at
 * least 64 bytes. A null pointer argument is refused with 110. */
#ifndef TOLVEX_TOLVEX_FURTHER_H
#define TOLVEX_TOLVEX_FURTHER_H

#include "tolvex/tolvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- counter (AC volts or AC current selected) ---------------------------------------------- */

TOLVEX_API int DMMReadPeriod(int nDmm, double* seconds);
TOLVEX_API int DMMPeriodStr(int nDmm, char* text);
TOLVEX_API int DMMReadFrequency(int nDmm, double* hertz);
TOLVEX_API int DMMFrequencyStr(int nDmm, char* text);
/* polarity 1 positive, 0 negative pulses. */
TOLVEX_API int DMMReadWidth(int nDmm, int polarity, double* seconds);
TOLVEX_API int DMMWidthStr(int nDmm, int polarity, char* text);
/* The positive pulse width of the last width or duty-cycle measurement. */
TOLVEX_API int DMMPositiveWidth(int nDmm, double* seconds);
TOLVEX_API int DMMReadDutyCycle(int nDmm, double* percent);
TOLVEX_API int DMMDutyCycleStr(int nDmm, char* text);
TOLVEX_API int DMMSetCounterRng(int nDmm, int range);
TOLVEX_API int DMMUnlockCounter(int nDmm);
TOLVEX_API int DMMSetCompThreshold(int nDmm, double volts);
/* mode 0 counts rising, 1 falling edges. */
TOLVEX_API int DMMStartTotalizer(int nDmm, int mode);
TOLVEX_API int DMMReadTotalizer(int nDmm, unsigned* count);
TOLVEX_API int DMMStopTotalizer(int nDmm);

/* ---- triggered and buffered acquisition ------------------------------------------------------ */

/* count readings (1..DMMGetBufferSize) into the card's buffer. */
TOLVEX_API int DMMTrigger(int nDmm, int count);
TOLVEX_API int DMMArmTrigger(int nDmm, int count);
/* mode 0 on a rising, 1 on a falling crossing of level (display unit of the range). */
TOLVEX_API int DMMArmAnalogTrigger(int nDmm, int mode, double level, int count);
TOLVEX_API int DMMDelayedTrigger(int nDmm, double delaySeconds, int count);
/* count readings (1..1000000) interval seconds apart, read one by one with DMMLongTrigRead;
 * mode 0 software start, 1 external start. */
TOLVEX_API int DMMLongTrigger(int nDmm, int mode, int count, double intervalSeconds);
TOLVEX_API int DMMLongTrigRead(int nDmm, double* value);
TOLVEX_API int DMMReady(int nDmm);
TOLVEX_API int DMMReadBuffer(int nDmm, double* value);
TOLVEX_API int DMMReadBufferStr(int nDmm, char* text);
TOLVEX_API int DMMDisArmTrigger(int nDmm);
/* source 0 software, 1 external, 2 level; count readings; polarity 0 rising, 1 falling. */
TOLVEX_API int DMMSetTrigRead(int nDmm, int source, int count, int polarity);
TOLVEX_API int DMMSetBuffTrigRead(int nDmm, int source, int count, int polarity);
/* bursts x count readings (at most the buffer), interval seconds between readings. */
TOLVEX_API int DMMTriggerBurst(int nDmm, int bursts, int count, double intervalSeconds);
/* The readings of burst `burst` (0..) into values[0..count-1]. */
TOLVEX_API int DMMBurstRead(int nDmm, int burst, double* values);
/* Reading `index` of the buffer. */
TOLVEX_API int DMMBurstBuffRead(int nDmm, int index, double* value);
TOLVEX_API int DMMReadMeasurement(int nDmm, double* value);
/* state 0 idle, 1 armed, 2 acquiring, 3 complete; readings asked for; readings stored. */
TOLVEX_API int DMMGetTriggerInfo(int nDmm, int* state, int* count, int* stored);
/* mode 0 free running, 1 reading clock from PXI trigger line, 2 reading clock to it; line 0..7. */
TOLVEX_API int DMMSetSync(int nDmm, int mode, int line);
/* 0 rising, 1 falling edge. */
TOLVEX_API int DMMSetTrigPolarity(int nDmm, int polarity);
TOLVEX_API int DMMSetReadInterval(int nDmm, double seconds);
TOLVEX_API int DMMGetReadInterval(int nDmm, double* seconds);
TOLVEX_API int DMMGetBufferSize(int nDmm, int* size);

/* ---- statistics -------------------------------------------------------------------------------- */

TOLVEX_API int DMMGetMinStr(int nDmm, char* text);
TOLVEX_API int DMMGetMaxStr(int nDmm, char* text);
TOLVEX_API int DMMGetDiffMnMxStr(int nDmm, char* text);
TOLVEX_API int DMMGetDeviation(int nDmm, double* percent);
TOLVEX_API int DMMGetDeviatStr(int nDmm, char* text);
TOLVEX_API int DMMGetdB(int nDmm, double* dB);
TOLVEX_API int DMMGetdBStr(int nDmm, char* text);
TOLVEX_API int DMMReadPeakToPeak(int nDmm, double* value);
TOLVEX_API int DMMReadCrestFactor(int nDmm, double* value);
TOLVEX_API int DMMReadMedian(int nDmm, double* value);
TOLVEX_API int DMMSetFastRMS(int nDmm, int on);
TOLVEX_API int DMMReadHiSense(int nDmm, double* volts);
TOLVEX_API int DMMReadLoSense(int nDmm, double* volts);
TOLVEX_API int DMMReadHiLoSense(int nDmm, double* volts);
TOLVEX_API int DMMReadTestV(int nDmm, double* volts);

/* ---- temperature ----------------------------------------------------------------------------- */

TOLVEX_API int DMMSetTempUnits(int nDmm, int unit);
TOLVEX_API int DMMSetTCType(int nDmm, int letter);
TOLVEX_API int DMMGetTCType(int nDmm);
TOLVEX_API int DMMSetCJTemp(int nDmm, double temperature);
TOLVEX_API int DMMReadCJTemp(int nDmm, double* temperature);
TOLVEX_API int DMMGetCJTemp(int nDmm, double* temperature);
TOLVEX_API int DMMSetSensorParams(int nDmm, double offset, double slope, double tempOffset);
TOLVEX_API int DMMSetRTD(int nDmm, double r0);
TOLVEX_API int DMMSetOffsetOhms(int nDmm, int on);

/* ---- capacitance and inductance ---------------------------------------------------------------- */

TOLVEX_API int DMMSetCapsAveSamp(int nDmm, int average, int samples);
TOLVEX_API int DMMSetACCapsLevel(int nDmm, double volts);
TOLVEX_API int DMMOpenCalACCaps(int nDmm);
TOLVEX_API int DMMGetACCapsR(int nDmm, double* ohms);
TOLVEX_API int DMMSetInductFreq(int nDmm, double hertz);
TOLVEX_API int DMMReadInductorQ(int nDmm, double* q);

/* ---- sources ------------------------------------------------------------------------------------ */

TOLVEX_API int DMMSetDCVSource(int nDmm, double volts);
/* range 0 (900 mV) or 1 (8 V), waveform 0 sine. */
TOLVEX_API int DMMSetACVSource(int nDmm, double volts, int range, int hertz);
TOLVEX_API int DMMSetDCISource(int nDmm, double amperes);
TOLVEX_API int DMMGetSourceFreq(int nDmm, double* hertz);
TOLVEX_API int DMMSetSourceMode(int nDmm, int mode);
TOLVEX_API int DMMGetSourceMode(int nDmm);
/* level code 0..255, period in microseconds 2..65535, width in microseconds 1..period-1. */
TOLVEX_API int DMMSetPulseGen(int nDmm, int level, int periodUs, int widthUs);
TOLVEX_API int DMMSetDutyCycle(int nDmm, double periodSeconds, double dutyPercent);
TOLVEX_API int DMMSetTrimDAC(int nDmm, int value);
TOLVEX_API int DMMDisableTrimDAC(int nDmm);
TOLVEX_API int DMMOpenTerminalCal(int nDmm);
/* relay set 1..3 cycled count (1..1000) times. */
TOLVEX_API int DMMCleanRelay(int nDmm, int relay, int count);

/* ---- calibration service ----------------------------------------------------------------------- */

TOLVEX_API int SetFcomp(int nDmm, int code);
TOLVEX_API int SelectRelays(int nDmm, int set, int mode);
TOLVEX_API int SetPreAmpGain(int nDmm, int gain);
TOLVEX_API int SelectADInput(int nDmm, int code);
TOLVEX_API int SetXPort(int nDmm, unsigned word);
TOLVEX_API int SetOffset(int nDmm, double offset);
TOLVEX_API int GetOffset(int nDmm, double* offset);
TOLVEX_API int SetGain(int nDmm, double gain);
TOLVEX_API int GetGain(int nDmm, double* gain);
/* Writes the low 8 bits of value as '0'/'1' characters, most significant first (9 bytes). */
TOLVEX_API int IntToStr(int nDmm, int value, char* text);

#ifdef __cplusplus
}
#endif

#endif
