// Paged access to the card's EEPROM through the MCU's page buffer: 256 pages of 64 bytes; the
// driver uses bank 1 of the buffer.
#pragma once

#include <array>
#include <cstdint>

namespace tolcore {

inline constexpr int kPageSize = 64;
inline constexpr int kPageCount = 256;
inline constexpr int kPageBank = 1;

using Page = std::array<std::uint8_t, kPageSize>;

// The two page commands as exported: EEPROM page -> page buffer, page buffer -> EEPROM page.
// codes.paramError for a page outside 0..255.
int RD_PageFromE2P(int nDmm, int page);
int WR_PageToE2P(int nDmm, int page);

// Whole pages: read brings page p into the buffer and reads its 64 bytes of bank 1; write fills bank 1
// with the 64 bytes and writes the buffer to page p. 0, or the first error.
int readPage(int nDmm, int page, Page& out);
int writePage(int nDmm, int page, const Page& in);

} // namespace tolcore
