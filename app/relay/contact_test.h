// Contact test of the crosspoints of one card: the first column of a row pair proves columns 1
// and 2 on every row and routes the DMM onto the pair; every further column is then tested as
// four contacts in series (closed, each contact opened alone, both open).
#pragma once

// card: DC number (1 on a plain matrix); row: first row of the pair; column: column within the
// card; mode bit 8: single-column mode (one crosspoint). Returns 1 all passed, 0 a FAIL,
// 2 no DMM connection possible (test aborted), -1 operator cancel.
int contact_test(int card, int row, int column, int mode);
