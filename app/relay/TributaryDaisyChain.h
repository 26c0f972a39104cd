// Tributary daisy-chain modules: every chain of closed relays ends in the self-test adapter's
// resistor network, so each combination of closed channels has a known nominal resistance.
#pragma once

// Test-list steps: the long test (one sub-unit after the other, every intermediate value
// judged) and the quick test (whole paths at once, plus the data in/out test). 1 passed,
// 0 FAIL, 2 not applicable or aborted, -1 operator cancel.
int TributaryDaisyChain();
int TributaryDaisyChainQuickTest();

// One test record (1..6) for one channel group (1..8). Same results.
int TributaryDaisyChainSwitch(int test, int group);
int TributaryDaisyChainSwitchQuickTest(int test, int group);

// The fault paths and the summary table, to the output of the display pass.
void display_TributaryDaisyChain();
