/* tolpix: driver of the TPX810, TPX820 and TPX830 PCI/PXI multimeter cards.
 *
 * Every function takes the DMM number (0..9, the card's place among the family's cards on the
 * bus) first and returns 0 for success or a negative code (DMMErrString gives the text); there
 * are no positive codes. Every function but DMMGetType, DMMGetID, DMMGetManDate, DMMGetHwVer and
 * DMMErrString returns -10 until DMMInit has loaded the card's calibration record. The library
 * keeps per-DMM state; calls for one DMM must not overlap.
 *
 * The exports carry the symbol version TOLPIX_1, so a process that also holds tolvex (which
 * exports the same names) binds each name to the library it was linked against. Programs that
 * need both families use tolwrap's _tw names. */
#ifndef TOLPIX_TOLPIX_H
#define TOLPIX_TOLPIX_H

#include "tolpix/tolpix_ordinals.h"
#include "tolpix/tolpix_table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Function-range codes the test program uses. */
#define TPX_4W_300_OHM 17
#define TPX_2W_3_MOHM 26

/* All exports, in ordinal order (tolpix_ordinals.h). */
#define TPX_DECLARE(ordinal, name, params, args) TOLPIX_API int name params;
TPX_ORDINALS(TPX_DECLARE)
#undef TPX_DECLARE

#ifdef __cplusplus
}
#endif

#endif
