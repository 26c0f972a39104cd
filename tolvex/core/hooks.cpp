// The places where a driver library adds its own steps to the shared selection and reading code.
#include "config.h"
#include "reading.h"

namespace tolcore {
namespace {

// Each hook starts null until a driver installs one, so callers must check the getter's result
// before calling it.
RangeHook gRangeHook = nullptr;
ReadingHook gReadingHook = nullptr;
ApertureHook gApertureHook = nullptr;
BranchHook gBranchHook = nullptr;
ReadbackHook gReadbackHook = nullptr;
DeferredHook gDeferredHook = nullptr;

} // namespace

// Installing replaces any earlier hook, and installing nullptr removes it. The same holds for
// every install function below.
void installRangeHook(RangeHook hook) {
    gRangeHook = hook;
}

RangeHook rangeHook() {
    return gRangeHook;
}

void installReadingHook(ReadingHook hook) {
    gReadingHook = hook;
}

ReadingHook readingHook() {
    return gReadingHook;
}

void installApertureHook(ApertureHook hook) {
    gApertureHook = hook;
}

ApertureHook apertureHook() {
    return gApertureHook;
}

void installBranchHook(BranchHook hook) {
    gBranchHook = hook;
}

BranchHook branchHook() {
    return gBranchHook;
}

void installReadbackHook(ReadbackHook hook) {
    gReadbackHook = hook;
}

ReadbackHook readbackHook() {
    return gReadbackHook;
}

void installDeferredHook(DeferredHook hook) {
    gDeferredHook = hook;
}

DeferredHook deferredHook() {
    return gDeferredHook;
}

} // namespace tolcore
