// Isolation scan of two daughter cards chosen by the operator: the isolation relays of both,
// row pair by row pair, each opened and closed again in a loop through the two cards.
#pragma once

// Test-list step: asks for the two cards on the DC selection panel. 1 pass, 0 FAIL, 2 aborted,
// refused or cancelled, -1 operator cancel at the DMM prompt.
int scan_all_isolation_selected();

// The isolation relays of cards dcA (carrying the DMM on its columns 1 and 2) and dcB, rows
// 1 to `rows` in pairs; `bus` 0 on a single-bus module.
int scan_isolation_selected(int dcA, int dcB, int rows, int bus);
