// Contact test of a further daughter card of a KORA module, reached from DC1 over the Y bus:
// the crosspoint pair of one column is tested as eight contacts in series.
#pragma once

// Needs the DMM routed onto rows `row` and `row` + 1 on DC1 (contact_test(1, row, 1, 1)).
// Returns 1 all passed, 0 a FAIL, -1 operator cancel.
int contact_test_all(int card, int row, int column);
