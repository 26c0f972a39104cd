// Self-test adapter check: the operator confirms the adapter, then its identification resistor
// is measured with every relay open.
#pragma once

// card: number for the place text ("DC%i" on a KORA module); mode: the caller's scan mode (no
// effect). Returns 1 adapter confirmed and in tolerance, 2 refused / wrong adapter / no usable
// DMM, -1 operator cancel.
int selectAorB(int card, int mode);

// Test-list step: 1 or 2.
int adapter_check();
