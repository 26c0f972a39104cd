// The hook through which the library's session layer guards the hardware exports: the core does not
// know when a slot counts as initialised, the session layer does.
#pragma once

namespace tolcore {

// Returns 0 when the export may run on slot nDmm for a card of at least minType (0 = any type),
// otherwise the status to return.
using SessionGuard = int (*)(int nDmm, int minType);

// Installed by the session layer at load. Without one, the guard asks for an open card
// (codes.uninitialized) and then the type (codes.notAvailable).
void installSessionGuard(SessionGuard guard);
int sessionGuard(int nDmm, int minType);

} // namespace tolcore
