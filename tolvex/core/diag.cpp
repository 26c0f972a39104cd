// PXI trigger routing and the guard-crossing diagnostics.
#include "diag.h"
#include "card.h"
#include "fast.h"
#include "link.h"
#include "startup.h"

#include <array>
#include <qvclock/clock.h>

namespace tolcore {

namespace {

// Shared by every slot: it holds the last routing byte written to any card.
int routing_byte = 0;

const Codes& codes() {
    return family().codes;
}

void closeLoop(int nDmm, bool closed) {
    setMcrBits(nDmm, kMcrGuardLoop, closed);
}

int echoAllBytes(int nDmm) {
    // Values 0-3 are not echoed. A send error is returned as it is, and a wrong echo returns
    // guardFail.
    for (int v = 4; v <= 255; ++v) {
        if (int r = mcuSend(nDmm, static_cast<std::uint8_t>(v))) return r;
        if (mcuReceive(nDmm) != v) return codes().guardFail;
    }
    return 0;
}

int pingRepeatedly(int nDmm, int count) {
    closeLoop(nDmm, false);
    qvclock::Delay(1.0);
    flushReceive(nDmm);
    for (int i = 0; i < count; ++i) {
        int r = mcuPing(nDmm);
        // Any ping failure other than a time-out is reported as mcuFail.
        if (r) return r == codes().timeout ? r : codes().mcuFail;
    }
    return 0;
}

int fastEchoes(int nDmm, int count) {
    closeLoop(nDmm, false);
    qvclock::Delay(1.0);
    if (fastSetup(nDmm)) return codes().fastFail;
    // Four fixed patterns come first, then every value from count down to 1.
    for (std::uint16_t w : {0x0000, 0xFFFF, 0xA5A5, 0x5A5A})
        if (fastEcho(nDmm, w)) return codes().echoMismatch;
    for (int w = count; w >= 1; --w)
        if (fastEcho(nDmm, static_cast<std::uint16_t>(w))) return codes().echoMismatch;
    return 0;
}

} // namespace

int setTriggerRouting(int nDmm, int inLine, int outLine) {
    if (inLine < 0 || inLine > 7 || outLine < 0 || outLine > 7) return codes().paramError;
    if (!openCardAt(nDmm)) return codes().uninitialized;
    // For example, inLine 3 and outLine 5 give 43. Bits go out from bit 0 upward: a 1 drops the
    // latch bit, a 0 raises it, and strobe low then clocks the bit. Dropping and raising the data
    // bit afterwards ends the transfer.
    routing_byte = outLine * 8 + inLine;
    setMcrBits(nDmm, kMcrTrigData, true);
    setMcrBits(nDmm, kMcrStrobe, true);
    for (int bit = 0; bit < 8; ++bit) {
        if (routing_byte >> bit & 1) {
            setMcrBits(nDmm, kMcrTrigLatch, false);
            setMcrBits(nDmm, kMcrStrobe, true);
        } else {
            setMcrBits(nDmm, kMcrTrigLatch | kMcrStrobe, true);
        }
        setMcrBits(nDmm, kMcrStrobe, false);
    }
    setMcrBits(nDmm, kMcrTrigData, false);
    setMcrBits(nDmm, kMcrTrigData, true);
    return 0;
}

int lastTriggerRouting() {
    return routing_byte;
}

int GrdXingTest(int nDmm, int count, int mode) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    if (mode == 0) return scratchTest(nDmm, true);
    if (mode < 1 || mode > 5) return codes().paramError;
    // Mode 0 runs only the scratch test. Mode 5 needs the family's fast-channel type.
    if (mode == 5 && c->dmmType != family().fastChannelType) return codes().notAvailable;
    count = count < 0 ? 0 : count;

    leaveFastIfOn(nDmm);
    uartSetup(nDmm);
    static constexpr unsigned char kAa = 0xAA;
    // Every mode from 1 to 5 first needs the 0xAA loop-back echo to succeed.
    if (int r = loopbackEcho(nDmm, &kAa, 1)) return r;
    closeLoop(nDmm, true);
    flushReceive(nDmm);

    int result = 0;
    switch (mode) {
    case 1:
        // Mode 1 only toggles the loop, 20 ms closed and 500 ms open per pass, and its result
        // stays 0.
        for (int i = 0; i < count; ++i) {
            closeLoop(nDmm, true);
            qvclock::SleepMs(20);
            closeLoop(nDmm, false);
            qvclock::SleepMs(500);
        }
        break;
    case 2:
        for (int i = 0; i < count && result == 0; ++i)
            result = mcuSend(nDmm, 0x55);
        break;
    case 3:
        result = pingRepeatedly(nDmm, count);
        break;
    case 4:
        result = echoAllBytes(nDmm);
        break;
    case 5:
        // Mode 5 returns directly and skips the reopening and flush below.
        return fastEchoes(nDmm, count);
    }
    // The loop is opened and the receiver flushed after a delay, so no echo is left waiting for
    // the next command.
    closeLoop(nDmm, false);
    qvclock::Delay(1.0);
    flushReceive(nDmm);
    return result;
}

} // namespace tolcore
