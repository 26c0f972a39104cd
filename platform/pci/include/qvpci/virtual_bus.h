// The virtual PCI bus: card models plug in here and the PCI layer serves them exactly as it serves
// real cards, so the drivers run their own code against them.
//
// The bus is chosen by Open() when QVRLX_BENCH is set, or when a test calls UseVirtualBus(true).
// With QVRLX_BENCH set and no card attached by hand, the first Open() loads every bench plug-in
// "libqvpcisim_*.so" found beside libqvpci.so and calls its
//     extern "C" int qvpci_sim_populate(const char* bench);
// with the variable's value (a bench file name or "demo"); the plug-in attaches the cards it models
// and returns how many, or a negative number after writing its complaint to stderr.
//
// Memory BARs of a virtual card are plain RAM owned by the bus; only I/O BARs reach the model.
#pragma once

#include "qvpci/pci.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qvpci {

struct VirtualBar {
    ItemKind kind = ItemKind::Io; // Io or Memory
    std::uint32_t size = 0;       // bytes, a power of two; 0 = no BAR
};

class VirtualCard {
public:
    virtual ~VirtualCard() = default;
    virtual std::array<VirtualBar, 6> bars() const = 0;
    virtual bool hasInterrupt() const { return false; }
    // The bus places each BAR when the card is attached; the card reports it at 0x10 + 4 * bar.
    virtual void assignBar(int bar, std::uint64_t base) = 0;
    virtual std::uint32_t configRead32(std::uint32_t offset) = 0;
    // width is 1 or 4 bytes
    virtual std::uint32_t portRead(int bar, std::uint32_t offset, int width) = 0;
    virtual void portWrite(int bar, std::uint32_t offset, int width, std::uint32_t value) = 0;
};

// Forces the virtual bus on (tests) or back to the choice by QVRLX_BENCH.
void UseVirtualBus(bool on);
bool IsVirtualBus();
// Puts a card in the next free slot and returns where it sits. Cards are enumerated in the order
// they were attached.
Location AttachVirtualCard(std::shared_ptr<VirtualCard> card);
// Pulls a card out: it vanishes from scans, its ports read all ones and writes go nowhere, also for
// a session that still holds it registered.
void DetachVirtualCard(const VirtualCard* card);
// Removes every card (tests start from an empty bus).
void ClearVirtualBus();

} // namespace qvpci
