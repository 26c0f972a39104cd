// The UART and guard-link checks and the start-up sequence that bring a card's link up.
#pragma once

namespace tolcore {

// Scratch register test with 0xAA and 0x55 (and the walking ones when asked); codes.scratchFail.
int scratchTest(int nDmm, bool walkingOnes = false);
// UART set-up: line control, divisor from the card, FIFO on, modem control 3, flush.
void uartSetup(int nDmm);
// Internal loop-back echo of the family's loop-back bytes (or the given ones). 0, codes.timeout, or the
// wrongly echoed byte's value (a positive number).
int loopbackTest(int nDmm);
int loopbackEcho(int nDmm, const unsigned char* bytes, int n);
// Guard-crossing loop echo of the family's bytes; leaves the loop open and the receiver flushed.
// 0, a send error, or codes.guardFail (the loop is opened and the link rests 1 s first).
int guardTest(int nDmm);
// Ping 'p': 0 or codes.mcuFail.
int mcuPing(int nDmm);

// Steps of the full start-up, each failure returned at once: scratch test, UART set-up, loop-back,
// guard-crossing, ping, identification (guard version, type, configuration word, counter range,
// internal source off) and, on the fast-channel type, DC source off, fast-channel set-up and source
// level 0; other types have the fast channel marked unavailable and source level 0.
int startupSequence(int nDmm);
// Short start-up: scratch test, UART set-up, the quick check 0x03 (codes.ioError when refused), type.
int quickStartup(int nDmm);

} // namespace tolcore
