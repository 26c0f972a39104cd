// Per-card hardware state and the card access operations: find, claim and release the card, reach
// its registers. One Card per DMM slot, indexed by DMM number; the session record of the library
// keeps its own fields beside it and does not repeat these.
#pragma once

#include "family.h"

#include <array>
#include <cstdint>
#include <qvpci/pci.h>

namespace tolcore {

struct AddressSpace {
    bool present = false;
    bool isMemory = false;
    std::uint64_t base = 0;
    volatile std::uint8_t* mapped = nullptr; // memory spaces
    std::uint64_t sizeMask = 0;              // smallest power of two >= length, minus one
};

// Bits of the UART's modem control register (offset 4 of address space 2).
enum Mcr : std::uint8_t {
    kMcrTrigData = 0x01,  // trigger-routing shift register
    kMcrTrigLatch = 0x02, // trigger-routing shift register
    kMcrGuardLoop = 0x04, // closes the guard-crossing loop
    kMcrStrobe = 0x08,    // fast-channel word request; clocks the trigger-routing register
    kMcrLoopback = 0x10,  // UART internal loop-back
};

// Offsets of address space 2.
enum Reg : int {
    kRegData = 0,    // receive / transmit; divisor low with LCR bit 7
    kRegDivHigh = 1, // divisor high with LCR bit 7
    kRegFifo = 2,    // FIFO control (write)
    kRegLcr = 3,
    kRegMcr = 4,
    kRegLsr = 5, // bit 0 data ready, bit 5 transmitter ready
    kRegMsr = 6, // bit 6 low: fast-channel word ready
    kRegScratch = 7,
    kRegFastLow = 8,
    kRegFastHigh = 9,
};

// Bridge registers (address space 0, dword access).
enum Bridge : int {
    kBridge08 = 0x08,
    kBridgeHwWord = 0x0C,
    kBridgeCardWord = 0x30,
    kBridge34 = 0x34,
    kBridgeIntCtl = 0x4C, // bit 6: PCI interrupt enable
};

struct Card {
    // PCI session and claim
    qvpci::Device* device = nullptr;
    qvpci::Location location;
    std::uint32_t registration = 0;
    bool hasInterrupt = false;
    std::array<AddressSpace, 7> spaces{}; // BAR0..BAR5, expansion ROM
    // Read once at open.
    std::uint32_t subsystem = 0; // configuration dword 0x2C
    std::uint32_t cardWord = 0;  // bridge 0x30: low 16 bits card id, high 16 bits manufacturing date
    std::uint32_t bridge34 = 0;
    std::uint32_t hwWord = 0; // bridge 0x0C: bits 0-3 hardware version, bits 8-15 option code
    std::uint32_t bridge08 = 0;
    // Identification and link state.
    int dmmType = 0;      // from the subsystem id; family template until opened
    int guardVersion = 0; // guard firmware version, 0 until asked
    // The identification words above were read: the card has been opened at least once.
    bool identified = false;
    int divisor = 0;      // UART divisor latch value
    int apertureCode = 0; // current aperture code (owned by the aperture selection)
    // Set by a receive time-out or a line status error: an answer of that exchange may still come
    // in, so the next command starts with an empty receiver (mcuCommand).
    bool linkError = false;
    // MCU setting caches: -1 = unknown, the next setting is always sent.
    std::uint32_t mcuConfig = 0; // last configuration word sent ('Y')
    bool configKnown = false;    // mcuConfig was acknowledged by this card
    int adMode = -1;             // 'I'
    int input = -1;              // 'o'
    int hiLo = -1;               // 'k'
    int gainStep = -1;           // 'n'
    int gain = -1;               // 'G'
    // Fast guard-crossing channel.
    bool fastAvailable = false;
    bool fastMode = false;
};

// The card of a DMM number, or nullptr outside the family's slots.
Card* cardAt(int nDmm);
// The card of an opened slot, or nullptr.
Card* openCardAt(int nDmm);
// Puts a slot back to the family's template (closed).
void resetCard(int nDmm);

// Number of the family's cards on the bus (0 when the PCI layer cannot be opened). Writes
// "no cards found\n" to the diagnostic text when there are none.
int countCards();
// Finds, claims and identifies card nDmm. Returns 0, codes.noCard when nDmm is not below the card
// count, or codes.openFail with the reason in pciDiagnostic(). Everything acquired on a failure is
// given back. An open card is released and opened again.
int openCard(int nDmm);
// Disables the bridge interrupt when one was registered, unregisters, closes. Safe on a closed slot.
void releaseCard(int nDmm);
bool isCardOpen(int nDmm);
// The diagnostic text of the last failed count/open (one buffer shared by all slots).
const char* pciDiagnostic();

// Type code of a subsystem dword by the family's table (family.unknownType when not recognised).
int typeFromSubsystem(std::uint32_t subsystem);

// Register access. readReg returns the byte (0..255) or codes.uninitialized on a closed slot.
int readReg(int nDmm, int offset);
int writeReg(int nDmm, int offset, int value);
std::uint32_t readBridge(int nDmm, int offset);
void writeBridge(int nDmm, int offset, std::uint32_t value);
// Sets or clears bits of the modem control register (read-modify-write).
void setMcrBits(int nDmm, std::uint8_t bits, bool on);

// PCI configuration dwords of the card (0xFFFFFFFF when closed).
std::uint32_t configDword(int nDmm, std::uint32_t offset);
// The scratch register.
int WriteSPR(int nDmm, int value);
int ReadSPR(int nDmm);
// Configuration dwords 0x10, 0x14, 0x18.
std::uint32_t GetBAR0(int nDmm);
std::uint32_t GetBAR1(int nDmm);
std::uint32_t GetBAR2(int nDmm);

} // namespace tolcore
