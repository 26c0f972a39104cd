/*
 * One file-level flag, starting at 1: each setter overwrites it and returns the old value so the
 * caller can restore it.
 */
#include "dmm/library_errors.h"

namespace {
int break_on_library_errors = 1;
}

int DisableBreakOnLibraryErrors() {
    int previous = break_on_library_errors;
    break_on_library_errors = 0;
    return previous;
}

int EnableBreakOnLibraryErrors() {
    int previous = break_on_library_errors;
    break_on_library_errors = 1;
    return previous;
}
