// Isolation scans of KORA modules: the isolation relays join every row of every daughter card
// to the common Y bus (two buses on the dual-bus model and on the KM-992).
#pragma once

// Test-list step: every daughter card, every bus. 1 pass, 0 FAIL, 2 aborted or not applicable,
// -1 operator cancel.
int scan_all_isolation();

// One daughter card, one bus of a single-bus or dual-bus module (bus 0: single bus, 2: YA BUS,
// 3: YB BUS), the DMM on rows Y and refRow of DC1's columns 1 and 2.
int scan_isolation(int dc, int refRow, int bus);
