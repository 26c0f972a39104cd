// The fault map: a picture of every relay of the module (console window and, while logging,
// the summary file) and the fault summary by relay number (results window and log).
#pragma once

#include <string>
#include <string_view>

#include "exec/shared_state.h"

// Path of the summary file (from SUMFILENAME).
extern char StdioPrint_File[260];

// Test-list step: 1 done, 2 for a resistor card.
int display_matrix();

// Where the picture goes in the pass being drawn: the summary file during the file pass, else
// the console window. For the daisy-chain display, which draws its own picture.
void StdioPrint(std::string_view text);

// The block drawn for one relay (7 characters for relay numbers below 1000). `row0` leaves out
// the two forms that depend on flags2 (isolation relays).
std::string display_cell(int flags, int relay, int flags2, bool row0);
