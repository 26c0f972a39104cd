// The card's registers and the timing of its UART.
#include "tvx_card.h"

#include <algorithm>
#include <qvclock/clock.h>

namespace tvxsim {

namespace {

// Each port access moves a virtual clock on by 1 µs.
constexpr double kPortAccessSeconds = 1e-6;

double now() {
    return qvclock::Seconds();
}

// A port access takes bus time; in virtual time the clock has to be moved on by hand.
void busCycle() {
    // In real time the clock moves on its own, so nothing is added.
    if (qvclock::IsVirtualTime()) qvclock::Advance(kPortAccessSeconds);
}

std::vector<CardExtension>& extensions() {
    static std::vector<CardExtension> list;
    return list;
}

} // namespace

bool registerCardExtension(CardExtension extension) {
    extensions().push_back(extension);
    return true;
}

// The EEPROM starts erased (0xFF), then the configured bytes are copied in, cut to the store's
// size. Extensions run last, so they see the configured MCU.
TvxCard::TvxCard(TvxCardConfig config) : config_(std::move(config)), mcu_(*this) {
    mcu_.eeprom.fill(0xFF);
    std::copy_n(config_.eeprom.begin(), std::min(config_.eeprom.size(), mcu_.eeprom.size()),
                mcu_.eeprom.begin());
    mcu_.version = config_.firmwareVersion;
    bridge_[0x0C / 4] = config_.hwWord;
    // The manufacture word fills the upper 16 bits and the card id the lower 16.
    bridge_[0x30 / 4] = static_cast<std::uint32_t>(config_.manufactured) << 16 | config_.cardId;
    bridge_[0x4C / 4] = 0x41; // local interrupt 1 and the PCI interrupt enabled
    for (auto ext : extensions())
        ext(*this);
}

std::array<qvpci::VirtualBar, 6> TvxCard::bars() const {
    using qvpci::ItemKind;
    // BAR 0: 128 I/O bytes of bridge registers; BAR 1: 128 bytes of memory; BAR 2: 16 I/O bytes of
    // UART.
    return {{{ItemKind::Io, 128}, {ItemKind::Memory, 128}, {ItemKind::Io, 16}, {}, {}, {}}};
}

void TvxCard::assignBar(int bar, std::uint64_t base) {
    bases_[static_cast<std::size_t>(bar)] = base;
}

std::uint32_t TvxCard::configRead32(std::uint32_t offset) {
    // Without a configured subsystem id, each decimal digit of the type takes a nibble: type 880
    // gives 0x880.
    std::uint16_t subsystem =
        config_.subsystemId ? config_.subsystemId
                            : static_cast<std::uint16_t>((config_.type / 100) << 8 |
                                                         (config_.type / 10 % 10) << 4 | config_.type % 10);
    switch (offset & 0xFC) {
    case 0x00:
        return static_cast<std::uint32_t>(config_.deviceId) << 16 | config_.vendorId;
    case 0x04:
        return 0x02800003;
    case 0x08:
        return 0x11800001; // data acquisition controller, revision 1
    case 0x10:
        // Bit 0 set marks an I/O BAR.
        return static_cast<std::uint32_t>(bases_[0]) | 1;
    case 0x14:
        return static_cast<std::uint32_t>(bases_[1]);
    case 0x18:
        return static_cast<std::uint32_t>(bases_[2]) | 1;
    case 0x2C:
        return static_cast<std::uint32_t>(subsystem) << 16 | config_.vendorId;
    case 0x3C:
        return 0x0100010B;
    default:
        return 0;
    }
}

std::uint32_t TvxCard::portRead(int bar, std::uint32_t offset, int width) {
    busCycle();
    if (bar == 0) {
        // The offset wraps at 128 bytes; a narrow read returns one byte lane, so offset 0x31 gives
        // bits 8-15 of the word at 0x30.
        std::uint32_t v = bridge_[(offset & 0x7F) / 4];
        return width == 4 ? v : (v >> (8 * (offset & 3))) & 0xFF;
    }
    if (bar == 2) return uartRead(offset & 0x0F);
    // The memory BAR and any other BAR read as all ones.
    return width == 4 ? 0xFFFFFFFFu : 0xFFu;
}

void TvxCard::portWrite(int bar, std::uint32_t offset, int width, std::uint32_t value) {
    busCycle();
    if (bar == 0) {
        auto& reg = bridge_[(offset & 0x7F) / 4];
        if (width == 4) {
            reg = value;
        } else {
            unsigned shift = 8 * (offset & 3);
            // A narrow write replaces only the addressed byte lane of the word.
            reg = (reg & ~(0xFFu << shift)) | (value & 0xFF) << shift;
        }
    } else if (bar == 2) {
        uartWrite(offset & 0x0F, static_cast<std::uint8_t>(value));
    }
}

// A zero divisor counts as 65536. Bits are the start bit, 5 to 8 data bits, 1 or 2 stop bits and
// an optional parity bit: divisor 1 with LCR 0x03 gives 10 bits / 115200 ≈ 86.8 µs.
double TvxCard::charTime() const {
    int div = divisor() ? divisor() : 65536;
    double baud = 115200.0 / div;
    int bits = 1 + 5 + (lcr_ & 3) + ((lcr_ & 4) ? 2 : 1) + ((lcr_ & 8) ? 1 : 0);
    return bits / baud;
}

// Bytes that arrived while the receive FIFO was full are lost (an overrun).
void TvxCard::settleRx(double t) {
    // The FIFO holds 16 bytes when enabled, otherwise 1. The earliest arrived bytes are kept;
    // bytes not yet due stay queued.
    const std::size_t cap = (fcr_ & 1) ? 16 : 1;
    std::size_t ready = 0;
    while (ready < rx_.size() && rx_[ready].at <= t)
        ++ready;
    if (ready > cap) {
        rx_.erase(rx_.begin() + static_cast<std::ptrdiff_t>(cap),
                  rx_.begin() + static_cast<std::ptrdiff_t>(ready));
        overrun_ = true;
    }
}

std::uint8_t TvxCard::uartRead(std::uint32_t offset) {
    const bool dlab = lcr_ & 0x80;
    // Settling before a data or line-status read makes the overrun bit show.
    if (offset == 0 || offset == 5) settleRx(now());
    switch (offset) {
    case 0:
        if (dlab) return dll_;
        // When nothing has arrived, the last byte read is returned again.
        if (!rx_.empty() && rx_.front().at <= now()) {
            lastRx_ = static_cast<std::uint8_t>(rx_.front().value);
            rx_.pop_front();
        }
        return lastRx_;
    case 1:
        return dlab ? dlm_ : ier_;
    case 2:
        return (fcr_ & 1) ? 0xC1 : 0x01;
    case 3:
        return lcr_;
    case 4:
        return mcr_;
    case 5: {
        double t = now();
        std::uint8_t lsr = 0;
        if (!rx_.empty() && rx_.front().at <= t) lsr |= 0x01;
        // The transmit-holding-empty bit comes one character time before the last byte finishes;
        // the transmitter-empty bit comes when it has finished.
        if (t >= txFreeAt_ - charTime()) lsr |= 0x20;
        if (t >= txFreeAt_) lsr |= 0x40;
        if (overrun_) lsr |= 0x02;
        // The fault's line-error bits appear only together with data ready.
        if (lsr & 0x01) lsr |= faults.lineErrors;
        // Reading the line status clears the overrun flag.
        overrun_ = false;
        return lsr;
    }
    case 6:
        // Modem status bit 0x40 is clear while a fast-channel word is latched and due.
        return fastReady() ? 0x00 : 0x40;
    case 7:
        return faults.deadScratch ? 0xFF : scratch_;
    case 8:
        pumpFast();
        // Offsets 8 and 9 give the latched word's low and high byte; the word stays latched until
        // the next rising strobe.
        return latched_ ? static_cast<std::uint8_t>(latch_.value) : 0xFF;
    case 9:
        pumpFast();
        return latched_ ? static_cast<std::uint8_t>(latch_.value >> 8) : 0xFF;
    default:
        return 0xFF;
    }
}

void TvxCard::uartWrite(std::uint32_t offset, std::uint8_t value) {
    const bool dlab = lcr_ & 0x80;
    switch (offset) {
    case 0:
        if (dlab)
            dll_ = value;
        else
            transmit(value);
        break;
    case 1:
        if (dlab)
            dlm_ = value;
        else
            ier_ = value;
        break;
    case 2:
        fcr_ = value;
        // FCR bit 1 empties the receive queue; bit 2 drops pending transmit time.
        if (value & 0x02) rx_.clear();
        if (value & 0x04) txFreeAt_ = std::min(txFreeAt_, now());
        break;
    case 3:
        lcr_ = value;
        break;
    case 4:
        writeMcr(value);
        break;
    case 7:
        scratch_ = value;
        break;
    default:
        break;
    }
}

void TvxCard::writeMcr(std::uint8_t value) {
    const std::uint8_t old = mcr_;
    mcr_ = value;
    // Rising strobe: the host asks the MCU for the next fast-channel word.
    if ((value & 0x08) && !(old & 0x08)) {
        latched_ = false;
        mcu_.wordRequested(now());
    }
    // Falling strobe clocks the trigger-routing register: data is MCR bit 1 inverted, least
    // significant bit first.
    if (!(value & 0x08) && (old & 0x08) && (value & 0x01))
        shift_ = static_cast<std::uint8_t>(shift_ >> 1 | ((~value >> 1) & 1) << 7);
    if ((value & 0x01) && !(old & 0x01)) routing_ = shift_;
}

void TvxCard::transmit(std::uint8_t byte) {
    const double t = now();
    // Bytes go back to back: each finishes one character time after the later of now and the end
    // of the previous byte.
    const double done = std::max(t, txFreeAt_) + charTime();
    txFreeAt_ = done;
    // MCR bit 4 loops back inside the UART, bit 2 loops back through the far side, and otherwise
    // the byte goes to the MCU with its finish time.
    if (mcr_ & 0x10) {
        rx_.push_back({done, byte}); // internal loop-back: the byte never leaves the UART
    } else if (mcr_ & 0x04) {
        // Looped back at the far side of the guard barrier, one more character time.
        const bool wrong = faults.wrongEcho || faults.wrongEchoByte == byte;
        std::uint8_t back = wrong ? static_cast<std::uint8_t>(byte ^ 0x01) : byte;
        rx_.push_back({done + charTime(), back});
    } else {
        ++bytesToMcu_;
        mcu_.receive(byte, done);
    }
}

void TvxCard::deliver(std::uint8_t byte, double readyAt) {
    rx_.push_back({readyAt, byte});
}

void TvxCard::deliverFast(std::uint16_t word, double readyAt) {
    // With the dead-fast-channel fault, words are dropped.
    if (!faults.deadFastChannel) fastQueue_.push_back({readyAt, word});
}

void TvxCard::clearFast() {
    fastQueue_.clear();
    latched_ = false;
}

void TvxCard::pumpFast() {
    if (!latched_ && !fastQueue_.empty()) {
        latch_ = fastQueue_.front();
        fastQueue_.pop_front();
        latched_ = true;
    }
}

bool TvxCard::fastReady() {
    pumpFast();
    // A latched word counts as ready only once its time has come.
    return latched_ && latch_.at <= now();
}

} // namespace tvxsim
