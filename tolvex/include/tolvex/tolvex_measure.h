/* tolvex function, range and aperture selection and readings. Same conventions as tolvex.h.
 *
 * Function-range codes 0..98 select function and range together (for example 23 the 4-wire 300
 * ohm range, 34 the 2-wire 3 Mohm range); aperture codes 0..30 the A/D integration time. Readings
 * are in the unit of the range (DMMReadNorm: in volts, amperes or ohms); an over-range reading is
 * +-1e12 with status 116 or 117. */
#ifndef TOLVEX_TOLVEX_MEASURE_H
#define TOLVEX_TOLVEX_MEASURE_H

#include "tolvex/tolvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- function, range, aperture --------------------------------------------------------------- */

TOLVEX_API int DMMSetFuncRange(int nDmm, int code);
TOLVEX_API int DMMGetFuncRange(int nDmm);
/* Selects a function group by its base code at its default range. */
TOLVEX_API int DMMSetFunction(int nDmm, int base);
TOLVEX_API int DMMGetFunction(int nDmm);
/* Range index within the selected group; turns autorange off. */
TOLVEX_API int DMMSetRange(int nDmm, int index);
TOLVEX_API int DMMGetRange(int nDmm);
/* Aperture codes 0..30 (TVX860 and up; 26..30 on the TVX880 only). */
TOLVEX_API int DMMSetAperture(int nDmm, int code);
TOLVEX_API int DMMGetAperture(int nDmm, double* seconds);
/* Readings per second 1, 2, 3, 7, 14, 27, 55 or 100 (TVX840/TVX850). */
TOLVEX_API int DMMSetRate(int nDmm, int rate);
TOLVEX_API int DMMGetRate(int nDmm, double* rate);
/* Integration over plc (1..50) cycles of a 50, 60 or 400 Hz line (TVX860 and up). */
TOLVEX_API int DMMSetPLC(int nDmm, int lineFrequency, int plc);

/* ---- readings ------------------------------------------------------------------------------- */

TOLVEX_API int DMMRead(int nDmm, double* value);
/* The reading as text with its unit, or "+OverRange" / "-OverRange"; returns the text length
 * (the buffer holds at least 64 bytes). */
TOLVEX_API int DMMReadStr(int nDmm, char* text);
TOLVEX_API int DMMReadNorm(int nDmm, double* value);
/* Not available on this family (119). */
TOLVEX_API int DMMPolledReadCmd(int nDmm);
TOLVEX_API int DMMPolledRead(int nDmm, double* value);
/* Zero-corrected A/D counts of one conversion. */
TOLVEX_API int Read_ADcounts(int nDmm);
TOLVEX_API int Linearize_AD(int nDmm, int on);
TOLVEX_API int AC_zero(int nDmm, int on);
/* Measures the A/D zero values (and on the TVX880 the 2.5 us aperture's offset and gain). */
TOLVEX_API int DMMCalibrate(int nDmm);
TOLVEX_API int DMMSetAutoRange(int nDmm, int on);
TOLVEX_API int DMMIsAutoRange(int nDmm);
/* Relative mode: on takes the last reading as the reference. */
TOLVEX_API int DMMSetRelative(int nDmm, int on);
TOLVEX_API int DMMSetReference(int nDmm, double value);
TOLVEX_API int DMMIsRelative(int nDmm);
TOLVEX_API int DMMGetMin(int nDmm, double* value);
TOLVEX_API int DMMGetMax(int nDmm, double* value);
TOLVEX_API int DMMClearMinMax(int nDmm);

#ifdef __cplusplus
}
#endif

#endif
