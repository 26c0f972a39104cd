// Multiplexer bank scans: the idle check, every channel closed and open, and the weld search
// that finds a channel stuck closed.
#pragma once

// One bank. Returns 1 passed, 0 FAIL, 2 aborted or not applicable, -1 operator cancel.
int scan_multiplexer(int bank);

// Test-list steps.
int scan_mux_bank1();
int scan_mux_bank2();
int scan_mux_bank3tobankn();
