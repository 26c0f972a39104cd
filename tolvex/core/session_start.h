// What both families' session starts do alike: open the slot's card, and warn of a calibration
// that has expired.
#pragma once

namespace tolcore {

// Opens the slot's card for a session. When the card cannot be claimed, the kernel driver's reason
// goes into a box; once it is open, opened runs (the family arranges its shutdown at unload).
// Returns what openCard returns.
int openSessionCard(int nDmm, void (*opened)());

// Whether the calibration dated calDate (MM/DD/YYYY) has expired today.
bool calExpiredToday(const char* calDate);

// Four beeps and, when showBox, the stop box titled title that the calibration has expired.
void warnCalExpired(const char* title, bool showBox);

} // namespace tolcore
