/*
 * Reads the identification packed in a Card record. The low 16 bits of cardWord are the id, and
 * the high 16 bits are the manufacture date: day minus one in bits 0-4, month in 5-8, and years
 * after 2000 in 9-15, with 99 read as 1999. The hardware version is hwWord's low 4 bits. The type
 * is refreshed from the subsystem while the card is open. The guard version is queried once and
 * cached.
 */
#include "ident.h"

#include "mcu.h"

namespace tolcore {

int identType(int nDmm, Card& c) {
    if (isCardOpen(nDmm)) c.dmmType = typeFromSubsystem(c.subsystem);
    return c.dmmType;
}

int identId(const Card& c) {
    return static_cast<int>(c.cardWord & 0xFFFF);
}

void identManDate(const Card& c, int* month, int* day, int* year) {
    const unsigned date = c.cardWord >> 16;
    const int y = static_cast<int>((date >> 9) & 0x7F);
    if (day) *day = static_cast<int>(date & 0x1F) + 1;
    if (month) *month = static_cast<int>((date >> 5) & 0xF);
    if (year) *year = y == 99 ? 1999 : 2000 + y;
}

int identHwVersion(const Card& c) {
    return static_cast<int>(c.hwWord & 0xF);
}

int identGuardVersion(int nDmm, Card& c) {
    // A cached nonzero version is returned without asking the MCU again. A closed card or a failed
    // query gives kUnknownGuardVersion and caches nothing.
    if (c.guardVersion != 0) return c.guardVersion;
    const int v = isCardOpen(nDmm) ? mcuVersion(nDmm) : -1;
    if (v < 0) return kUnknownGuardVersion;
    c.guardVersion = v;
    return v;
}

} // namespace tolcore
