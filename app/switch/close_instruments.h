// The step that closes the switch module and the DMM and clears the relay result flags.
// Returns the DMM's close result when a DMM was open, else 1 when the switch driver was open,
// else 2 (nothing was open).
#pragma once

int close_instruments();
