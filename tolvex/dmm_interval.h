// The read interval as the card holds it. The setting (DMMSetReadInterval) is re-applied after
// every aperture change; while the card is in fast mode that waits, since any command ends fast
// mode between fast readings: the setting is deferred to the next slow conversion or acquisition.
// The capacitance group paces its own acquisition: while it is selected the card runs without an
// interval, and the setting is restored when the group is left.
#pragma once

namespace tvx {

// Re-applies the interval `seconds` now, or marks it deferred when the card is in fast mode: 0 or
// the card's status.
int reapplyOrDefer(int nDmm, double seconds);
// Sends a deferred setting, if any (before a slow conversion or an acquisition).
void applyDeferredInterval(int nDmm);
// The capacitance group was selected: the card's interval is set aside until the group is left.
void holdIntervalForCapacitance(int nDmm);

} // namespace tvx
