// "Options > Define Test List": the test list panel, and a restart when a new list was saved.
#include "ruv_eng.h"
#include "seqlist/seqlist.h"
#include "step_registry.h"

// The panel works on the program's own files: the list of every test beside the program, and
// the defined list this program was started from. So the list the operator saves is the one the
// restart reads, whatever the current directory.
void RUV_DefineTestlist(int, int, void*, int) {
    if (isRunning) return;
    SetTestListFiles(ProgramDirectory + "QV-RLX.INP", TestListPath);
    UpdateTestlist = RUN_SeqlistUI("seqlist.uir");
    if (UpdateTestlist) QuitUserInterface(0);
}
REGISTER_MENU_CALLBACK(RUV_DefineTestlist);
