// The class of every relay after a run (functional, stuck open, stuck closed, high contact
// resistance, unverified), derived from the MATRIX flags of whatever step set them and from the
// reading that decided it. Registered with the executive as the fault-map provider.
#pragma once

#include "exec/fault_map.h"

// Called by relay_flag / relay_flag_set: keeps the verdict just given (exec's LastVerdict) as
// the evidence of the cell's closed or open check. `before` are the cell's flags before the
// new bits; 0 means the cell starts afresh (the matrix was cleared since).
// `second`: the second isolation relay of the Y line (flags2 of row 0, KM-992).
void relay_note_verdict(int slot, int row, int column, int before, int bits, bool second = false);
// The same for a daisy-chain path (sub-unit, channel) whose verdict was just recorded; `fresh`:
// the first verdict on it since Initialize.
void relay_note_path_verdict(int sub, int channel, bool fresh);

// Class and picture shade of a cell from its flags and the evidence kept for it.
void classify_relay(RelayEntry& entry, int slot, int row, int column, bool second = false);

// The fault map of the module under test (the provider registered with the executive).
FaultMapData relay_fault_map();
