// The fault map as a picture in a window of its own: each bank a grid of relays coloured by
// result, the K number written on every failed relay and shown on hover over any. Opened from
// the File menu and by the fault display step; it follows a run as it goes.
#pragma once

#include "exec/fault_map.h"
#include "ui/ui.h"

// The picture of a fault map as the window draws it (tests and benchmarks look at it).
GridPicture fault_map_picture(const FaultMapData& map);
// Opens the window with the current fault map (GUI only; headless keeps the picture).
void fault_map_window_open();
// Redraws an open window; unless `now`, at most a few times a second, so a scan that sets
// thousands of flags is not slowed by it.
void fault_map_window_refresh(bool now);

void IVPMENU_FaultMap(int menuBar, int menuItem, void* callbackData, int panel);
