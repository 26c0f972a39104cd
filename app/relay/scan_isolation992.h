// Isolation scan of the KM-992 KORA model: every daughter card carries the self-test adapter on
// its own columns 1 and 2 and reaches its back-plane or front-panel bus through four bus
// channels, one per row.
#pragma once

// One daughter card, one bus (2: BACK PLANE, 3: FRONT PANEL, whose results go into the second
// flag word of the isolation cells). 1 pass, 0 FAIL, 2 aborted, -1 operator cancel.
int scan_isolation992(int dc, int refRow, int bus);
