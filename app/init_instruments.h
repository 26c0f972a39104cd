// The step "Initialize": brings up the selected DMM and opens, identifies and configures the
// selected switch module. Returns 1 when both are ready, 2 when either failed.
#pragma once

int init_instruments();

// Name of a sub-unit type code as the start-up lists it ("Standard Matrix", ...).
const char* subunit_type_name(int type);
