/* tolvex hardware access: PXI trigger routing, guard-crossing diagnostics, EEPROM pages, the
 * scratch register and the BAR values of the card. Same conventions as tolvex.h. */
#ifndef TOLVEX_TOLVEX_HW_H
#define TOLVEX_TOLVEX_HW_H

#include "tolvex/tolvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Routes PXI trigger line inLine (0..7) to the card and the card's trigger to outLine (0..7).
 * TVX860 and up; 110 for a line outside 0..7. */
TOLVEX_API int DMMSetPXITrigger(int nDmm, int inLine, int outLine);
/* Guard-crossing diagnostics: mode 0 register test, 1 loop toggling, 2 transmit, 3 ping, 4 loop
 * echo of every byte, 5 fast-channel echo (TVX880). */
TOLVEX_API int GrdXingTest(int nDmm, int count, int mode);
/* EEPROM page (0..255) into the MCU page buffer, and the page buffer into an EEPROM page. */
TOLVEX_API int RD_PageFromE2P(int nDmm, int page);
TOLVEX_API int WR_PageToE2P(int nDmm, int page);
/* The UART scratch register. */
TOLVEX_API int WriteSPR(int nDmm, int value);
TOLVEX_API int ReadSPR(int nDmm);
/* PCI configuration dwords 0x10, 0x14, 0x18. */
TOLVEX_API int GetBAR0(int nDmm);
TOLVEX_API int GetBAR1(int nDmm);
TOLVEX_API int GetBAR2(int nDmm);

#ifdef __cplusplus
}
#endif

#endif
