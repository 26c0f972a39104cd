// The relay operations of the tests go through here: each calls the switch driver and keeps
// what was commanded, so every judged reading can name the relays that were closed when it was
// taken (installed at start-up as the run record's source of commanded relays). Same arguments
// and statuses as the driver's operations.
#pragma once

#include <vector>

#include "exec/run_record.h"

int sw_clearCard(int handle);
// The whole module reset: every relay open.
int sw_reset(int handle);
int sw_clearSub(int handle, int subUnit);
int sw_setCrosspointState(int handle, int subUnit, int row, int column, int state);
int sw_setChannelState(int handle, int subUnit, int channel, int state);
// Segment crosspoints (function 0) and isolation relays (function 2) of a KORA card.
int sw_operateSwitch(int handle, int subUnit, int switchFunction, int segment, int switchNumber,
                     int subSwitch, int action, int* state);

// A module opened, reset or closed: every relay is open.
void relay_commands_forget();
// The relays commanded closed now, placed on the module's grid with their K numbers. On a
// KORA card an isolation relay left to the driver closes with any crosspoint of its row. Also
// the sub-unit addressed last.
void relay_commands_closed(std::vector<RelayId>* closed, int* addressed_sub);
