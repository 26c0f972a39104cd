// Triggered and buffered acquisition (shared code: core/further_trigger). While an acquisition owns
// the card, the single reading and aperture changes are refused (busy).
#include "core/config.h"
#include "core/further_trigger.h"
#include "dmm_further.h"
#include "dmm_interval.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

using namespace tolcore;
using namespace tvx;

namespace {

// Every aperture change re-applies the read interval: 121 when it no longer fits the aperture.
int reapplyInterval(int nDmm) {
    // The interval set for this DMM is kept in its further state and is checked again on every
    // aperture change.
    const double interval = furtherState(nDmm).readInterval;
    // Zero or a negative value means no read interval is set, so the aperture change is accepted
    // with nothing to re-apply.
    if (interval <= 0) return kOk;
    // The interval must be at least the new integration time: for example, an interval of 0.01 s
    // under a 0.1 s aperture is refused with kReadInterval, and the interval is left unchanged.
    if (interval < measureState(nDmm).apertureSeconds) return kReadInterval;
    // An interval that still fits goes to reapplyOrDefer unchanged, and its result becomes the
    // result of the aperture hook.
    return reapplyOrDefer(nDmm, interval);
}

// The comma expression runs installApertureHook while this file's statics are initialised, so no
// explicit call registers the hook; [[maybe_unused]] covers the flag, which nothing reads.
[[maybe_unused]] const bool hookInstalled = (installApertureHook(reapplyInterval), true);

// Every trigger and buffer export in this file except the two long-trigger calls passes 860 here;
// a nonzero result from furtherGuard is returned to the caller unchanged.
int guard(int nDmm) {
    return furtherGuard(nDmm, 860);
}

} // namespace

int DMMTrigger(int nDmm, int count) {
    // The guard runs before the trigger core on every call, so a refused DMM never reaches
    // triggerSoftware or the functions below.
    if (int g = guard(nDmm)) return g;
    return triggerSoftware(nDmm, count);
}

int DMMArmTrigger(int nDmm, int count) {
    if (int g = guard(nDmm)) return g;
    return triggerExternal(nDmm, count);
}

int DMMArmAnalogTrigger(int nDmm, int mode, double level, int count) {
    if (int g = guard(nDmm)) return g;
    return triggerLevel(nDmm, mode, level, count);
}

int DMMDelayedTrigger(int nDmm, double delaySeconds, int count) {
    if (int g = guard(nDmm)) return g;
    return triggerDelayed(nDmm, delaySeconds, count);
}

int DMMReady(int nDmm) {
    if (int g = guard(nDmm)) return g;
    return triggerReady(nDmm);
}

int DMMReadBuffer(int nDmm, double* value) {
    if (int g = guard(nDmm)) return g;
    return bufferRead(nDmm, value);
}

int DMMReadBufferStr(int nDmm, char* text) {
    if (int g = guard(nDmm)) return g;
    return bufferReadText(nDmm, text);
}

int DMMDisArmTrigger(int nDmm) {
    if (int g = guard(nDmm)) return g;
    return triggerDisarm(nDmm);
}

int DMMSetTrigRead(int nDmm, int source, int count, int polarity) {
    if (int g = guard(nDmm)) return g;
    // The last argument is the only difference from DMMSetBuffTrigRead, which passes true to the
    // same triggerSetup.
    return triggerSetup(nDmm, source, count, polarity, false);
}

int DMMSetBuffTrigRead(int nDmm, int source, int count, int polarity) {
    if (int g = guard(nDmm)) return g;
    return triggerSetup(nDmm, source, count, polarity, true);
}

int DMMReadMeasurement(int nDmm, double* value) {
    if (int g = guard(nDmm)) return g;
    return triggerMeasurement(nDmm, value);
}

int DMMTriggerBurst(int nDmm, int bursts, int count, double intervalSeconds) {
    if (int g = guard(nDmm)) return g;
    return triggerBurst(nDmm, bursts, count, intervalSeconds);
}

int DMMBurstRead(int nDmm, int burst, double* values) {
    if (int g = guard(nDmm)) return g;
    return burstRead(nDmm, burst, values);
}

int DMMBurstBuffRead(int nDmm, int index, double* value) {
    if (int g = guard(nDmm)) return g;
    return burstReading(nDmm, index, value);
}

int DMMGetTriggerInfo(int nDmm, int* state, int* count, int* stored) {
    if (int g = guard(nDmm)) return g;
    return triggerInfo(nDmm, state, count, stored);
}

int DMMSetSync(int nDmm, int mode, int line) {
    if (int g = guard(nDmm)) return g;
    return triggerSetSync(nDmm, mode, line);
}

int DMMSetTrigPolarity(int nDmm, int polarity) {
    if (int g = guard(nDmm)) return g;
    return triggerSetPolarity(nDmm, polarity);
}

int DMMSetReadInterval(int nDmm, double seconds) {
    if (int g = guard(nDmm)) return g;
    // While the capacitance group 44 is selected, a read interval is refused with kCapsActive
    // before readIntervalSet sees it.
    if (measureState(nDmm).function == 44) return kCapsActive;
    return readIntervalSet(nDmm, seconds);
}

int DMMGetReadInterval(int nDmm, double* seconds) {
    if (int g = guard(nDmm)) return g;
    return readIntervalGet(nDmm, seconds);
}

int DMMGetBufferSize(int nDmm, int* size) {
    if (int g = guard(nDmm)) return g;
    // The null check comes after the guard, so a refused DMM reports the guard's code even when
    // size is null.
    if (!size) return kParamError;
    *size = bufferSize(nDmm);
    return kOk;
}

int DMMLongTrigger(int nDmm, int mode, int count, double intervalSeconds) {
    // The long-trigger pair passes 0 rather than 860 to furtherGuard, unlike the rest of this
    // file.
    if (int g = furtherGuard(nDmm, 0)) return g;
    return triggerLong(nDmm, mode, count, intervalSeconds);
}

int DMMLongTrigRead(int nDmm, double* value) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return longTriggerRead(nDmm, value);
}
