// The byte link to the measurement MCU through the card's UART, with bounded waits.
#pragma once

#include <cstdint>
#include <span>

namespace tolcore {

// Waits until the transmitter is ready (line status bit 5) and sends one byte.
// 0, or codes.timeout after family.times.sendTimeoutMs.
int mcuSend(int nDmm, std::uint8_t byte);
// Waits until a byte is received (line status bit 0) and returns it (0..255); codes.timeout after
// family.times.receiveTimeoutMs. Families that check the line status return its error codes.
int mcuReceive(int nDmm);
// Sends each byte as two upper-case hexadecimal digits, high nibble first. 0 or the send error.
int mcuSendHex(int nDmm, const std::uint8_t* bytes, int n);
int mcuSendHex(int nDmm, std::span<const std::uint8_t> bytes);
// Sixteen reads of the receive register, results discarded.
void flushReceive(int nDmm);
// Receives n bytes into out; 0 or the first receive error.
int mcuReceiveN(int nDmm, std::uint8_t* out, int n);

// Waits for a condition, polling; true when it held within timeoutMs (measured with the tick count).
// sleepMs 0 only yields the processor between polls.
template <class Pred> bool waitFor(Pred pred, std::uint32_t timeoutMs, unsigned sleepMs);
bool waitUntil(bool (*pred)(void*), void* ctx, std::uint32_t timeoutMs, unsigned sleepMs);

template <class Pred> bool waitFor(Pred pred, std::uint32_t timeoutMs, unsigned sleepMs) {
    return waitUntil([](void* c) { return (*static_cast<Pred*>(c))(); }, &pred, timeoutMs, sleepMs);
}

} // namespace tolcore
