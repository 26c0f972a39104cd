/* What a program that reaches tolpix through tolwrap or by ordinal needs of tolpix itself: the
 * slot count, the message box hook and the ordinal table. */
#ifndef TOLPIX_TOLPIX_TABLE_H
#define TOLPIX_TOLPIX_TABLE_H

#define TOLPIX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define TPX_MAX_DMMS 10

/* Message boxes of DMMInit go to `hook` (icon 0 information, 1 stop); NULL restores the default,
 * one line on stderr. */
typedef void (*TpxMessageBoxHook)(int icon, const char* title, const char* text);
TOLPIX_API void TpxSetMessageBoxHook(TpxMessageBoxHook hook);

/* The ordinal interface: each export under its fixed ordinal. Cast `proc` to the export's type. */
typedef void (*TpxProc)(void);
typedef struct TpxOrdinalEntry {
    int ordinal;
    const char* name;
    TpxProc proc;
} TpxOrdinalEntry;
/* The table, sorted by ordinal (1..97 without gaps); its length through `count`. */
TOLPIX_API const TpxOrdinalEntry* TpxOrdinalTable(int* count);
/* The export of an ordinal, or NULL. */
TOLPIX_API TpxProc TpxGetProcByOrdinal(int ordinal);

#ifdef __cplusplus
}
#endif

#endif
