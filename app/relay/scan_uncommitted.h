// Uncommitted (simple) and Form C relay modules: each relay energised and released on its own
// against the self-test adapter, which wires every contact to the DMM through a resistor.
#pragma once

// Test relays first to last. 1 passed, 0 FAIL, 2 not applicable or aborted, -1 operator cancel.
int uncommitted_contact_test(int first, int last);
int uncommitted_FormC_test(int first, int last);

// Test-list steps: every relay, or up to five relays the operator picks on POPUP2_PNL.
int scan_uncommitted();
int scan_single_uncommitted();
