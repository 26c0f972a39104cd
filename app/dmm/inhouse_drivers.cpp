/*
 * Resolves the exports of the two in-house DMM libraries by ordinal into one function table per
 * library. Each accessor builds its table once, on first call, through a function-local static. A
 * missing ordinal aborts the process with a message on stderr, so no slot is ever left null.
 * Building a table also installs driver_box as the message-box hook, so the drivers' boxes appear
 * as the program's popups.
 */
#include "dmm/inhouse_drivers.h"

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_resource.h"
#include "tolpix/tolpix_table.h"
#include "tolvex/tolvex.h"
#include "tolwrap/tolwrap.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The drivers' boxes (expired calibration, unpacking the calibration record, open errors) are
// the program's popups, in the GUI and in batch mode alike, never a line on a terminal.
void driver_box(int, const char* title, const char* text) {
    // A null title or text is shown as an empty string, and the leading int the hook passes is
    // ignored.
    MessagePopup(title ? title : "", text ? text : "");
}

[[noreturn]] void missing(const char* library, int ordinal) {
    std::fprintf(stderr, "qv-rlx: %s has no export at ordinal %d\n", library, ordinal);
    std::abort();
}

// F is the slot's own function-pointer type, so one cast gives each slot the signature declared in
// the table; the slot is written only after the null check.
template <class F> void take(F& slot, void (*proc)(), const char* library, int ordinal) {
    if (!proc) missing(library, ordinal);
    slot = reinterpret_cast<F>(proc);
}

TvxImports resolve_tvx() {
    auto p = [](int ordinal) { return TvxGetProcByOrdinal(ordinal); };
    TvxImports t{};
    take(t.DMMInit, p(1), "tolvex", 1);
    take(t.DMMSetAperture, p(2), "tolvex", 2);
    take(t.DMMGetAperture, p(3), "tolvex", 3);
    take(t.DMMSetFuncRange, p(8), "tolvex", 8);
    take(t.DMMRead, p(10), "tolvex", 10);
    take(t.DMMSetAutoRange, p(13), "tolvex", 13);
    take(t.DMMErrString, p(15), "tolvex", 15);
    take(t.DMMGetType, p(66), "tolvex", 66);
    take(t.DMMGetID, p(67), "tolvex", 67);
    take(t.DMMGetVer, p(69), "tolvex", 69);
    take(t.DMMTerminate, p(72), "tolvex", 72);
    // The hook is installed only after every slot resolved, since any missing ordinal has already
    // aborted.
    TvxSetMessageBoxHook(driver_box);
    return t;
}

TwImports resolve_tw() {
    auto p = [](int ordinal) { return TwGetProcByOrdinal(ordinal); };
    TwImports t{};
    take(t.DMMInit, p(1), "tolwrap", 1);
    take(t.DMMSetRate, p(2), "tolwrap", 2);
    take(t.DMMGetRate, p(3), "tolwrap", 3);
    take(t.DMMSetFunction, p(4), "tolwrap", 4);
    take(t.DMMSetFuncRange, p(8), "tolwrap", 8);
    take(t.DMMRead, p(10), "tolwrap", 10);
    take(t.DMMSetAutoRange, p(13), "tolwrap", 13);
    take(t.DMMErrString, p(15), "tolwrap", 15);
    take(t.DMMGetType, p(67), "tolwrap", 67);
    take(t.DMMGetID, p(68), "tolwrap", 68);
    take(t.DMMGetVer, p(70), "tolwrap", 70);
    take(t.DMMTerminate, p(74), "tolwrap", 74);
    // tolwrap forwards the measuring interface only; the box hook is set on tolpix itself.
    TpxSetMessageBoxHook(driver_box);
    return t;
}

} // namespace

TvxImports& tvx_imports() {
    // The static is initialised once, so a slot replaced through the returned reference stays
    // replaced for every later caller.
    static TvxImports t = resolve_tvx();
    return t;
}

TwImports& tw_imports() {
    static TwImports t = resolve_tw();
    return t;
}

// Reads the global DMM_resource and hands it to the overload that parses the number.
int inhouse_dmm_number() {
    return inhouse_dmm_number(DMM_resource);
}
