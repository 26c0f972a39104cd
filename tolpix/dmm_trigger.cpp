// Triggered, buffered and polled acquisition on the shared code of core/further_trigger. While an
// acquisition owns the card, DMMRead is refused with -27.
#include "core/further_state.h"
#include "core/further_trigger.h"
#include "tolpix/tolpix.h"
#include "tpx_further.h"

using namespace tpx;

namespace {

int guard(int nDmm) {
    return furtherGuard(nDmm, Needs::Session);
}

} // namespace

extern "C" TOLPIX_API int DMMTrigger(int nDmm, int count) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerSoftware(nDmm, count);
}

extern "C" TOLPIX_API int DMMArmTrigger(int nDmm, int count) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerExternal(nDmm, count);
}

extern "C" TOLPIX_API int DMMArmAnalogTrigger(int nDmm, int mode, double level, int count) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerLevel(nDmm, mode, level, count);
}

extern "C" TOLPIX_API int DMMReady(int nDmm) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerReady(nDmm);
}

extern "C" TOLPIX_API int DMMReadBuffer(int nDmm, double* value) {
    if (int g = guard(nDmm)) return g;
    return tolcore::bufferRead(nDmm, value);
}

extern "C" TOLPIX_API int DMMReadBufferStr(int nDmm, char* text) {
    if (int g = guard(nDmm)) return g;
    return tolcore::bufferReadText(nDmm, text);
}

extern "C" TOLPIX_API int DMMDisArmTrigger(int nDmm) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerDisarm(nDmm);
}

// A polled reading: one conversion started, its value collected later (-27 until it is taken).
extern "C" TOLPIX_API int DMMPolledReadCmd(int nDmm) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerSoftware(nDmm, 1);
}

extern "C" TOLPIX_API int DMMPolledRead(int nDmm, double* value) {
    if (int g = guard(nDmm)) return g;
    return tolcore::bufferRead(nDmm, value);
}

extern "C" TOLPIX_API int DMMPolledReadStr(int nDmm, char* text) {
    if (int g = guard(nDmm)) return g;
    return tolcore::bufferReadText(nDmm, text);
}

// Source 0 software, 1 external, 2 level crossing; the count; the trigger edge (0 rising).
extern "C" TOLPIX_API int DMMSetTrigRead(int nDmm, int source, int count, int polarity) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerSetup(nDmm, source, count, polarity, false);
}

extern "C" TOLPIX_API int DMMSetBuffTrigRead(int nDmm, int source, int count, int polarity) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerSetup(nDmm, source, count, polarity, true);
}

extern "C" TOLPIX_API int DMMReadMeasurement(int nDmm, double* value) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerMeasurement(nDmm, value);
}

// `bursts` bursts of `count` readings at the read interval, handed out by DMMReadBuffer.
extern "C" TOLPIX_API int DMMBurstRead(int nDmm, int bursts, int count) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerBurst(nDmm, bursts, count, tolcore::furtherState(nDmm).readInterval);
}

// Reading `index` of a burst acquisition, waiting for it while it is not taken yet.
extern "C" TOLPIX_API int DMMBurstBuffRead(int nDmm, int index, double* value) {
    if (int g = guard(nDmm)) return g;
    return tolcore::burstReading(nDmm, index, value);
}

// The reading clock: free running (0) or taken from PXI trigger line 0 (1).
extern "C" TOLPIX_API int DMMSetSynchronized(int nDmm, int on) {
    if (int g = guard(nDmm)) return g;
    return tolcore::triggerSetSync(nDmm, on ? 1 : 0, 0);
}
