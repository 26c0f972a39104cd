// Panel resource "seqlist.uir".
#pragma once

// PANEL is the panel id and the others are control ids; each value must differ from the others,
// because TransferList switches on them and LoadTestlist and select compare against them.
#define PANEL 1
#define PANEL_SELECTIONLIST 2
#define PANEL_UNDEFINE 3
#define PANEL_DEFINE 4
#define PANEL_CLEAR 5
#define PANEL_LOADSAVED 6
#define PANEL_LOADORIG 7
#define PANEL_SAVE 8
#define PANEL_QUIT 9
#define PANEL_TESTLIST 10
#define PANEL_UNSELECT 11
#define PANEL_SELECTALL 12
#define PANEL_TEXTMSG 13

void register_seqlist_resource();
