// The step "Initialize": brings up the selected DMM and opens, identifies and configures the
// selected switch module. Returns 1 when both are ready, 2 when either failed.
#pragma once

int init_instruments();

// Set by the start-up; the result reporter may read it.
extern int SST;
