// "Options > Define Test List": the test list panel, and a restart when a new list was saved.
#include "exec/ruv_eng.h"
#include "exec/step_registry.h"
#include "seqlist/seqlist.h"

// The panel works on the program's own files: the list of every test the program ships, and
// the defined list this program was started from. So the list the operator saves is the one the
// restart reads, whatever the current directory.
void RUV_DefineTestlist(int, int, void*, int) {
    if (isRunning) return;
    SetTestListFiles(DataDirectory + "QV-RLX.INP", TestListPath);
    UpdateTestlist = RUN_SeqlistUI("seqlist.uir");
    if (UpdateTestlist) QuitUserInterface(0);
}
REGISTER_MENU_CALLBACK(RUV_DefineTestlist);
