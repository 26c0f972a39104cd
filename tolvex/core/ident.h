// What a card's identification words say, as both families' identification exports answer it.
// Each takes the card of a slot the family has found; what a family answers without one is its own.
#pragma once

#include "card.h"

namespace tolcore {

// The guard firmware's version when it does not answer.
inline constexpr int kUnknownGuardVersion = 255;

// The card's type: from the subsystem id once the card is open, the family template before.
int identType(int nDmm, Card& card);
// The card id: low 16 bits of the card word.
int identId(const Card& card);
// The manufacturing date in the high 16 bits of the card word (year 99 is 1999); null fields are
// left out.
void identManDate(const Card& card, int* month, int* day, int* year);
// The hardware version: bits 0-3 of the hardware word.
int identHwVersion(const Card& card);
// The guard firmware version, asked of an open card once and then kept; kUnknownGuardVersion when
// the card is closed or does not answer.
int identGuardVersion(int nDmm, Card& card);

} // namespace tolcore
