// EEPROM pages through the MCU's page buffer.
#include "eeprom.h"
#include "card.h"
#include "mcu.h"

namespace tolcore {

// Passes the page straight through; any range check or refusal code comes from mcuPageRead.
int RD_PageFromE2P(int nDmm, int page) {
    return mcuPageRead(nDmm, page);
}
int WR_PageToE2P(int nDmm, int page) {
    return mcuPageWrite(nDmm, page);
}

// On failure, out may already hold the bytes read before the error.
int readPage(int nDmm, int page, Page& out) {
    if (int r = mcuPageRead(nDmm, page)) return r;
    for (int i = 0; i < kPageSize; ++i) {
        // A negative value is an error and stops the read; anything else is the byte at offset i
        // of bank 1.
        int v = mcuBufferRead(nDmm, kPageBank, i);
        if (v < 0) return v;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return 0;
}

int writePage(int nDmm, int page, const Page& in) {
    // The page is checked before bank 1 is filled, so a bad page number leaves the page buffer as
    // it was.
    if (page < 0 || page >= kPageCount) return family().codes.paramError;
    for (int i = 0; i < kPageSize; ++i)
        if (int r = mcuBufferWrite(nDmm, kPageBank, i, in[static_cast<std::size_t>(i)])) return r;
    return mcuPageWrite(nDmm, page);
}

} // namespace tolcore
