// The test list panel: the operator composes the defined test list from the list of all
// available tests and saves it as the file the program runs from.
#pragma once

#include <string>

#include "seqlist/export.h"

// 1 once the defined list has been saved during the current panel session.
extern SEQLIST_EXPORT int GotSaved;

// Shows the panel of the given resource in a nested event loop until OK; returns GotSaved.
SEQLIST_EXPORT int RUN_SeqlistUI(const char* uirFile);

// Panel callbacks, bound by name when the panel loads.
SEQLIST_EXPORT int LoadTestlist(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);
SEQLIST_EXPORT int TransferList(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);
SEQLIST_EXPORT int SaveTestlist(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);
SEQLIST_EXPORT int select(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
SEQLIST_EXPORT int Shutdown(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);

// The two files the panel reads and writes. By default "QV-RLX.INP" and "QV-RLX.RUV" in the
// current directory; the program names its own files here (the list of all tests beside the
// program, and the defined list it reads at start-up), so that a saved list is the list it runs.
SEQLIST_EXPORT void SetTestListFiles(const std::string& originalList, const std::string& definedList);
SEQLIST_EXPORT const std::string& OriginalTestListFile();
SEQLIST_EXPORT const std::string& DefinedTestListFile();
