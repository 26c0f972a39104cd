// Scans that drive the contact test over a matrix bank or a card: one row pair over a column
// range, all row pairs of a card, the matrix bank steps and the single-crosspoint step.
#pragma once

// mode bits: 1 contact test by contact_test, 2 a further KORA card by contact_test_all,
// 8 single crosspoint. All return 1 passed, 0 FAIL, 2 aborted or not applicable, -1 cancel.
int scan_daughtercard(int card, int row, int fromColumn, int toColumn, int mode);
int scan_DC(int card);

// Test-list steps.
int scan_matrix_bank1();
int scan_matrix_bank2();
int scan_single();

// "function only for single matrix modules applicable".
void error_matrix();
