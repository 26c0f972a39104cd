// The fast guard-crossing channel: 16-bit words from the MCU without a UART exchange. A word is
// requested by pulsing modem control bit 3 and is ready when modem status bit 6 reads 0.
#pragma once

#include <cstdint>

namespace tolcore {

// Pulses modem control bit 3 (request the next word).
void fastRequest(int nDmm);
// Waits for a ready word (at most timeoutMs, family.times.fastWordTimeoutMs when 0) and reads it:
// the word 0..65535, or codes.fastFail on time-out.
int fastReadWord(int nDmm, std::uint32_t timeoutMs = 0);
// Requests and reads the next word.
int fastNextWord(int nDmm);
// Set-up: echo 0xAA55 through the channel. Marks the channel available on success; on time-out sends
// '0' and reads its two bytes; any failure marks it unavailable and returns codes.fastFail.
int fastSetup(int nDmm);
// Echo one word through the channel: 0, codes.echoMismatch for another word, or a link error.
int fastEcho(int nDmm, std::uint16_t word);
// Enter fast mode ('!', or '~' at aperture code 30): codes.fastFail when the channel is unavailable.
// Waits for the first word, then pauses 1 ms.
int fastEnter(int nDmm);
// Leave fast mode: 0x00 must be answered 0x90, 0x00 (else codes.leaveFastFail). Fast mode is off after.
int fastLeave(int nDmm);
// Leaves fast mode when it is on (every MCU command starts with this).
int leaveFastIfOn(int nDmm);

} // namespace tolcore
