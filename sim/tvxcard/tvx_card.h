// Register-level model of a TVX8xx card on the virtual PCI bus: configuration space, the bridge's
// local registers (BAR0), a 16550-style UART in the card's I/O block (BAR2) with its internal
// loop-back and the guard-crossing loop, the fast guard-crossing channel, the trigger-routing shift
// register, and behind the UART the measurement MCU (tvx_mcu.h).
//
// Time: every byte on the UART takes its character time at the programmed baud rate and every MCU
// answer its processing time, measured on qvclock. In virtual time each port access costs one
// microsecond of the clock, so a driver's polling loop moves time on as it would on a real bus.
//
// Faults are switched on through `faults` at any time, also while a driver is talking to the card.
#pragma once

#include "tvx_mcu.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <qvpci/virtual_bus.h>
#include <vector>

namespace tvxsim {

inline constexpr std::uint16_t kVendorId = 0x1B6A;
inline constexpr std::uint16_t kDeviceId = 0x0860;

struct TvxCardConfig {
    int type = 880;                // 840, 850, 860, 870, 880; the subsystem id is 0x0<type>
    std::uint16_t subsystemId = 0; // 0: from type; otherwise this id (an unknown card)
    std::uint16_t cardId = 0x1234; // serial number, low half of the card word
    std::uint16_t manufactured = (24 << 9) | (3 << 5) | 14; // date word: 15 March 2024
    std::uint32_t hwWord = 0x0004;                          // bits 0-3 hardware version, 8-15 option code
    std::uint16_t vendorId = kVendorId;
    std::uint16_t deviceId = kDeviceId; // another card family on the same bridge and UART
    std::uint8_t firmwareVersion = 0x15;
    std::vector<std::uint8_t> eeprom; // content from page 0 on; the rest (or all, when empty) erased
};

struct TvxFaults {
    bool deadScratch = false;       // the scratch register holds nothing (reads 0xFF)
    bool wrongEcho = false;         // the guard-crossing loop returns each byte with bit 0 flipped
    bool silentMcu = false;         // the MCU never answers
    bool wrongPing = false;         // ping answered 0x55, 0xAA, 0x7E
    double slowAnswerSeconds = 0.0; // added before every MCU answer
    bool garbage = false;           // every MCU answer byte is noise
    // When set, every MCU answer byte is replaced by what it returns (a scripted or fuzzed line).
    std::function<std::uint8_t(std::uint8_t)> answerFilter;
    bool deadFastChannel = false; // no word ever reaches the fast channel
    int wrongEchoByte = -1;       // the guard-crossing loop returns this byte value with bit 0 flipped
    std::uint8_t lineErrors =
        0; // line status error bits (0x02, 0x04, 0x08, 0x80) shown with each received byte
};

class TvxCard final : public qvpci::VirtualCard {
public:
    explicit TvxCard(TvxCardConfig config = {});

    // qvpci::VirtualCard
    std::array<qvpci::VirtualBar, 6> bars() const override;
    bool hasInterrupt() const override { return true; }
    void assignBar(int bar, std::uint64_t base) override;
    std::uint32_t configRead32(std::uint32_t offset) override;
    std::uint32_t portRead(int bar, std::uint32_t offset, int width) override;
    void portWrite(int bar, std::uint32_t offset, int width, std::uint32_t value) override;

    TvxFaults faults;
    TvxMcu& mcu() { return mcu_; }
    const TvxCardConfig& config() const { return config_; }

    // What a test may look at.
    std::uint8_t mcr() const { return mcr_; }
    std::uint8_t lcr() const { return lcr_; }
    int divisor() const { return dll_ | dlm_ << 8; }
    std::uint32_t bridge(int offset) const { return bridge_[static_cast<std::size_t>(offset & 0x7F) / 4]; }
    std::uint8_t triggerRouting() const { return routing_; }
    std::size_t bytesToMcu() const { return bytesToMcu_; }
    // Seconds one character takes at the programmed line settings.
    double charTime() const;

    // Used by the MCU: queue a byte for the host's receiver, ready at the given time.
    void deliver(std::uint8_t byte, double readyAt);
    // Used by the MCU: a word for the fast channel, ready at the given time.
    void deliverFast(std::uint16_t word, double readyAt);
    void clearFast();

private:
    std::uint8_t uartRead(std::uint32_t offset);
    void uartWrite(std::uint32_t offset, std::uint8_t value);
    void writeMcr(std::uint8_t value);
    void transmit(std::uint8_t byte);
    void pumpFast();
    void settleRx(double t);
    bool fastReady();

    TvxCardConfig config_;
    TvxMcu mcu_;
    std::array<std::uint64_t, 6> bases_{};
    std::array<std::uint32_t, 32> bridge_{};
    // UART
    std::uint8_t lcr_ = 0, mcr_ = 0, ier_ = 0, fcr_ = 0, scratch_ = 0, dll_ = 0x0C, dlm_ = 0, lastRx_ = 0;
    struct Timed {
        double at;
        std::uint16_t value;
    };
    std::deque<Timed> rx_;
    double txFreeAt_ = 0.0;
    bool overrun_ = false;
    std::size_t bytesToMcu_ = 0;
    // Fast channel: words wait in the queue, the latch holds the one the host may read.
    std::deque<Timed> fastQueue_;
    bool latched_ = false;
    Timed latch_{0.0, 0};
    // Trigger routing shift register and its output latch.
    std::uint8_t shift_ = 0, routing_ = 0;
};

} // namespace tvxsim
