// The host program's message boxes.
#include "core/msgbox.h"
#include "tolvex/tolvex.h"

extern "C" TOLVEX_API void TvxSetMessageBoxHook(TvxMessageBoxHook hook) {
    tolcore::setMessageBoxHook(hook);
}
