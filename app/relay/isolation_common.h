// What the isolation scans of KORA modules share: the entry checks of their test-list steps,
// the number of daughter cards to scan, the adapter question, the isolation-path window of a
// bus, the idle check, the operation of one isolation relay and the flags of the isolation row.
#pragma once

#include <initializer_list>
#include <string>

// Entry checks of scan_all_isolation (`selected` false) and scan_all_isolation_selected, each
// ending the step with a popup; true when the step may go on.
bool isolation_entry_checks(bool selected);

// Daughter cards to scan: what the module reports (attribute 256), or MAX_DC on the dual-bus and
// KM-992 models. 0 after a popup when the module reports more cards than its sizes hold.
int isolation_dc_count();

// The adapter question before a scan of `dc`: selectAorB's result, or 1 when the operator is not
// asked.
int isolation_adapter(int dc);

// Expected value and limits of an isolation path through `bus` (0 or 2: the single or A bus,
// 3: the B bus of a dual-bus module; `risolOnly`: always the RISOL window).
struct IsolationWindow {
    double expected, low, high;
};
IsolationWindow isolation_window(int bus, bool risolOnly = false);

// Start of one scan: the border with `title`, every relay open, SWITCHSTR1, and the idle check
// with `idleLabel`. 1 to go on, -1 operator cancel, 2 (border closed) when the idle state failed.
int isolation_begin(const std::string& title, const char* idleLabel);

// Idle check with every relay open (step text "IDLE", `label`): 1 open, -1 operator cancel, 2
// after the "FAIL detected" popup.
int isolation_idle_check(const char* label);

// Opens (`close` false) or closes the isolation relay of `row` on daughter card `dc` of a
// single-bus KORA module.
void isolation_relay(int dc, int row, bool close);

// ORs `bits` into the flags of isolation relay `column` of daughter card `dc` (row 0 of MATRIX);
// `second`: the flags of the second isolation relay set (KM-992 front-panel bus).
void isolation_flag(int dc, int column, int bits, bool second = false);
int isolation_flags(int dc, int column, bool second = false);
void isolation_flag_set(int dc, int column, int bits, bool second = false);

// Records the verdict `v` of one judged step: `passBits` or `failBits` on the isolation cells
// of `columns` of card `dc`, a FAIL into *result. False when the scan must end here: an operator
// cancel (*result = -1) or a FAIL with Stop on FAIL (*result = 0).
bool isolation_record(int v, int* result, int dc, std::initializer_list<int> columns, int failBits,
                      int passBits, bool second = false);

// The relay moves of the isolation scans on sub-unit 1 (crosspoints, module-wide columns) and
// on the bus sub-units (channels).
void isolation_crosspoint(int row, int column, int state);
void isolation_channel(int sub, int channel, int state);

// The row separator of the isolation scans.
void isolation_separator();
