/* tolwrap: the tolpix interface under names prefixed with _tw, so that one process can hold both
 * DMM card families (tolvex exports the same unprefixed names).
 *
 * _tw + name at ordinal N takes the arguments of the tolpix function at ordinal N, passes them on
 * unchanged and returns tolpix's result unchanged (tolpix.h tells what each does). The last three
 * ordinals keep that rule too, so they reach other functions than their names say:
 *   95 _twDMMSetACCapsDelay -> tolpix 95 DMMSetOffsetOhms
 *   96 _twDMMSetOffsetOhms  -> tolpix 96 SetTotalizerDivider
 *   97 SetTotalizerDivider  -> tolpix 97 DMMCleanRelay (exported without the prefix)
 * Loading tolwrap loads tolpix; without tolpix the loading fails. */
#ifndef TOLWRAP_TOLWRAP_H
#define TOLWRAP_TOLWRAP_H

#include "tolpix/tolpix_ordinals.h"

#define TOLWRAP_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define TW_DECLARE(ordinal, name, params, args) TOLWRAP_API int _tw##name params;
TPX_ORDINALS_PREFIXED(TW_DECLARE)
#undef TW_DECLARE

TOLWRAP_API int _twDMMSetACCapsDelay(int nDmm, int on);
TOLWRAP_API int _twDMMSetOffsetOhms(int nDmm, int divider);
TOLWRAP_API int SetTotalizerDivider(int nDmm, int relay, int count);

/* The ordinal interface of tolwrap, as tolpix's: 1..97 without gaps. */
typedef void (*TwProc)(void);
typedef struct TwOrdinalEntry {
    int ordinal;
    const char* name;
    TwProc proc;
} TwOrdinalEntry;
TOLWRAP_API const TwOrdinalEntry* TwOrdinalTable(int* count);
TOLWRAP_API TwProc TwGetProcByOrdinal(int ordinal);

#ifdef __cplusplus
}
#endif

#endif
