// The UART byte link to the MCU. Every wait is bounded by the family's time-outs.
#include "link.h"
#include "card.h"

#include <qvclock/clock.h>
#include <thread>

namespace tolcore {

namespace {

// Yielding lets a little time pass; in virtual time that has to be said.
void yieldProcessor() {
    // Each poll advances the virtual clock by 20 µs, so a zero-sleep waitUntil loop still moves
    // toward its tick-count deadline.
    if (qvclock::IsVirtualTime())
        qvclock::Advance(20e-6);
    else
        std::this_thread::yield();
}

} // namespace

// Type-erased core of waitFor: pred is called with ctx on each poll, and the loop returns true on
// the first poll where it holds.
bool waitUntil(bool (*pred)(void*), void* ctx, std::uint32_t timeoutMs, unsigned sleepMs) {
    const std::uint32_t start = qvclock::TickCount();
    for (;;) {
        if (pred(ctx)) return true;
        // Unsigned subtraction gives the elapsed ticks even across a wrap (start 0xFFFFFFF0, now
        // 0x10 gives 0x20). At the deadline pred is asked once more, so a condition that came true
        // during the last sleep still counts.
        if (qvclock::TickCount() - start >= timeoutMs) return pred(ctx);
        if (sleepMs)
            qvclock::SleepMs(sleepMs);
        else
            yieldProcessor();
    }
}

namespace {

// A negative register read means the bit is treated as clear, so the wait keeps polling until it
// times out.
bool lineStatus(int nDmm, int bit) {
    int lsr = readReg(nDmm, kRegLsr);
    return lsr >= 0 && (lsr & bit) != 0;
}

// Line status errors for the families that check them (overrun, parity, framing, FIFO).
int lineError(int lsr) {
    const Codes& k = family().codes;
    // A family with no overrun code does not check line status at all. Otherwise the bits are
    // tested in a fixed order, and a status with several error bits reports the first: overrun,
    // framing, parity, then FIFO.
    if (!k.overrun) return 0;
    if (lsr & 0x02) return k.overrun;
    if (lsr & 0x08) return k.framing;
    if (lsr & 0x04) return k.parity;
    if (lsr & 0x80) return k.fifo;
    return 0;
}

} // namespace

int mcuSend(int nDmm, std::uint8_t byte) {
    const Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    const LinkTimes& t = family().times;
    // sendSleeps picks 1 ms sleeps between polls; without it the loop only yields.
    if (!waitFor([nDmm] { return lineStatus(nDmm, 0x20); }, t.sendTimeoutMs, t.sendSleeps ? 1 : 0))
        return family().codes.timeout;
    writeReg(nDmm, kRegData, byte);
    return 0;
}

int mcuReceive(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    const LinkTimes& t = family().times;
    // Slow apertures, below the family's threshold, sleep 1 ms between polls, and the rest yield,
    // so a fast exchange is not held up by millisecond sleeps.
    unsigned sleep = c->apertureCode < t.receiveSleepBelowAperture ? 1 : 0;
    int lsr = 0;
    if (!waitFor(
            [nDmm, &lsr] {
                // lsr is kept by reference so the status that showed data-ready is the same one
                // checked for errors below.
                lsr = readReg(nDmm, kRegLsr);
                return lsr >= 0 && (lsr & 0x01) != 0;
            },
            t.receiveTimeoutMs, sleep)) {
        // With linkError set, the next mcuCommand flushes the receiver first, because the answer
        // may still arrive late.
        c->linkError = true;
        return family().codes.timeout;
    }
    if (int err = lineError(lsr)) {
        // The faulty byte is read out so that it is not taken as the next answer.
        readReg(nDmm, kRegData);
        c->linkError = true;
        return err;
    }
    return readReg(nDmm, kRegData);
}

int mcuReceiveN(int nDmm, std::uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        int b = mcuReceive(nDmm);
        // The first negative result stops the loop; bytes already stored in out stay there.
        if (b < 0) return b;
        out[i] = static_cast<std::uint8_t>(b);
    }
    return 0;
}

int mcuSendHex(int nDmm, const std::uint8_t* bytes, int n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        // High nibble first: 0x3A is sent as '3', then 'A'.
        if (int r = mcuSend(nDmm, static_cast<std::uint8_t>(kDigits[bytes[i] >> 4]))) return r;
        if (int r = mcuSend(nDmm, static_cast<std::uint8_t>(kDigits[bytes[i] & 0x0F]))) return r;
    }
    return 0;
}

int mcuSendHex(int nDmm, std::span<const std::uint8_t> bytes) {
    return mcuSendHex(nDmm, bytes.data(), static_cast<int>(bytes.size()));
}

void flushReceive(int nDmm) {
    for (int i = 0; i < 16; ++i)
        readReg(nDmm, kRegData);
}

} // namespace tolcore
