/*
 * Shared session-start steps: openSessionCard returns openCard's status, shows the kernel driver
 * diagnostic in a stop box only on the family's open-failure code, and calls opened only after a
 * successful open when one is given; the expiry check compares the local time with the stored
 * date.
 */
#include "session_start.h"

#include "calfile.h"
#include "card.h"
#include "family.h"
#include "msgbox.h"

#include <qvclock/clock.h>

namespace tolcore {

namespace {

constexpr const char* kExpiredText =
    "Calibration For This DMM Has Expired. It May Exhibit Significant Measurement "
    "Errors.\nCALIBRATE IT BEFORE IT IS RETURNED TO SERVICE.";

} // namespace

int openSessionCard(int nDmm, void (*opened)()) {
    const int r = openCard(nDmm);
    if (r == family().codes.openFail) showMessageBox(BoxStop, "WinDrivr Open PCI ERROR", pciDiagnostic());
    if (r == 0 && opened) opened();
    return r;
}

bool calExpiredToday(const char* calDate) {
    return calExpired(qvclock::LocalTime(), calDate);
}

void warnCalExpired(const char* title, bool showBox) {
    for (int i = 0; i < 4; ++i)
        beep();
    if (showBox) showMessageBox(BoxStop, title, kExpiredText);
}

} // namespace tolcore
