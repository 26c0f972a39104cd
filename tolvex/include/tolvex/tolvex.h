/* tolvex: driver of the TVX8xx PCI/PXI multimeter cards.
 *
 * Every function takes the DMM number (0..17, the card's place among the family's cards on the
 * bus) first and returns 0 for success, a negative code for a failure of the link, the hardware
 * or the calibration data, or a positive code 101..123 for a refused request (DMMErrString gives
 * the text). The library keeps per-DMM state; calls for one DMM must not overlap. */
#ifndef TOLVEX_TOLVEX_H
#define TOLVEX_TOLVEX_H

#define TOLVEX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define TVX_MAX_DMMS 18

/* ---- sessions and identification ---------------------------------------------------------- */

/* Opens and starts the card, loads its calibration record from the calibration file (creating the
 * file or the record from the card's store when missing), runs the self-calibration. 111 when
 * the calibration has expired (the DMM is usable). */
TOLVEX_API int DMMInit(int nDmm, const char* calFilePath);
/* Like DMMInit for TVX860 and up, without self-calibration and self-test. */
TOLVEX_API int DMMQuickInit(int nDmm, const char* calFilePath);
/* Returns 1 on success. */
TOLVEX_API int DMMTerminate(int nDmm);
TOLVEX_API int DMMIsInitialized(int nDmm);
/* 840, 850, 860, 870, 880, or -24 for an unknown card. */
TOLVEX_API int DMMGetType(int nDmm);
TOLVEX_API int DMMGetID(int nDmm);
TOLVEX_API int DMMGetManDate(int nDmm, int* month, int* day, int* year);
TOLVEX_API int DMMGetHwVer(int nDmm);
TOLVEX_API int DMMGetHwOption(int nDmm);
TOLVEX_API int DMMGetGrdVer(int nDmm);
TOLVEX_API int DMMGetVer(int nDmm, double* version);
/* Copies the calibration date text (at most 12 bytes with its terminator). */
TOLVEX_API int DMMGetCalDate(int nDmm, char* text);
TOLVEX_API int DMMGetBusInfo(int nDmm, int* bus, int* slot);
TOLVEX_API int DMMOpenPCI(int nDmm);
TOLVEX_API int DMMClosePCI(int nDmm);
TOLVEX_API int DMMLoadCalFile(int nDmm, const char* calFilePath);
/* Copies the text of `code` (at most `size` characters, no terminator when it fills `size`) and
 * returns its full length; 0 and nothing copied for a code without text. */
TOLVEX_API int DMMErrString(int code, char* buffer, int size);

/* ---- calibration store (the card's EEPROM) ------------------------------------------------ */

/* mode 'a' appends to the file, 'w' creates or truncates it. */
TOLVEX_API int WrCalStoreToFile(int nDmm, const char* path, char mode);
TOLVEX_API int WrCalFileToStore(int nDmm, const char* path);
TOLVEX_API int EraseCalStore(int nDmm);

/* ---- host integration ---------------------------------------------------------------------- */

/* Message boxes of DMMInit go to `hook` (icon 0 information, 1 stop). The hook must not need
 * the library. NULL restores the default: one line on stderr. */
#define TVX_BOX_INFORMATION 0
#define TVX_BOX_STOP 1
typedef void (*TvxMessageBoxHook)(int icon, const char* title, const char* text);
TOLVEX_API void TvxSetMessageBoxHook(TvxMessageBoxHook hook);

/* The ordinal interface: each export under its fixed ordinal. Cast `proc` to the export's type. */
typedef void (*TvxProc)(void);
typedef struct TvxOrdinalEntry {
    int ordinal;
    const char* name;
    TvxProc proc;
} TvxOrdinalEntry;
/* The table, sorted by ordinal; its length through `count`. */
TOLVEX_API const TvxOrdinalEntry* TvxOrdinalTable(int* count);
/* The export of an ordinal, or NULL. */
TOLVEX_API TvxProc TvxGetProcByOrdinal(int ordinal);

#ifdef __cplusplus
}
#endif

#endif
