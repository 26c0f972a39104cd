// The family description: everything in which the two DMM card families differ at the hardware
// level. The core code reads its constants only from here; each driver library installs its family
// once, when it is loaded (installFamily).
#pragma once

#include "convert.h"

#include <cstdint>
#include <span>

namespace tolcore {

// PCI subsystem id (high 16 bits of configuration dword 0x2C) -> type code.
struct TypeCode {
    std::uint16_t subsystemId;
    int type;
};

// Status codes the core returns; each family has its own numbers.
struct Codes {
    int uninitialized;  // slot not open / no session
    int scratchFail;    // scratch register read/write test
    int timeout;        // link time-out
    int guardFail;      // guard-crossing loop echo
    int mcuFail;        // MCU refused or answered wrongly
    int ioError;        // quick start-up check (0x03) refused
    int leaveFastFail;  // leaving fast mode not acknowledged
    int hwError;        // general hardware error (also bad type, EEPROM page command refused)
    int fastFail;       // fast guard-crossing channel failed or unavailable
    int echoMismatch;   // fast-channel echo test returned another word
    int noCard;         // DMM number not below the number of cards
    int openFail;       // the card could not be opened/claimed
    int paramError;     // parameter outside its range
    int notAvailable;   // function not available on this type
    int settingRefused; // companion setting ('Z', 'o', 'k', 'n', 'G') refused by the MCU
    // Line status errors on receive; 0 = the family does not check the line status.
    int overrun;
    int framing;
    int parity;
    int fifo;
    // The reader's own conditions (bad checksum, unknown condition byte, interrupted conversion) as
    // the family reports them; the defaults are the reader's numbers.
    int adChecksum = kAdError;
    int adCondition = kAdHardware;
    int adInterrupted = kAdInterrupted;
};

struct LinkTimes {
    std::uint32_t sendTimeoutMs;      // wait for the transmitter
    bool sendSleeps;                  // sleep 1 ms between send polls (else only yield)
    std::uint32_t receiveTimeoutMs;   // wait for a received byte
    int receiveSleepBelowAperture;    // sleep 1 ms between receive polls while apertureCode is below this
    std::uint32_t fastSetupTimeoutMs; // wait for the fast channel's first word
    std::uint32_t fastWordTimeoutMs;  // wait for any later fast-channel word
    std::uint32_t pageWritePauseMs;   // pause after an EEPROM page write was acknowledged
};

struct Handshake {
    std::span<const std::uint8_t> loopback;    // bytes echoed with the UART's internal loop-back
    std::span<const std::uint8_t> guardLoop;   // bytes echoed through the guard-crossing loop
    std::span<const std::uint8_t> pingAnswer;  // answer to 'p'
    bool clearMcrBeforePing;                   // modem control cleared after the loop tests
    std::span<const std::uint8_t> quickAnswer; // answer to 0x03 in the start-up (empty = not asked)
};

struct Family {
    const char* name; // library name, for texts
    std::uint16_t vendorId;
    std::uint16_t deviceId;
    int slotCount; // DMM numbers 0 .. slotCount-1
    std::span<const TypeCode> types;
    int unknownType;                // type code of an unrecognised subsystem id
    std::uint32_t minDriverVersion; // PCI layer version at least this
    // Slot template values (a slot that was never opened behaves as this).
    int templateType;
    int templateAperture;
    std::uint32_t templateConfig; // mcuConfig
    int templateDivisor;          // UART divisor latch
    std::uint8_t lineControl;     // LCR: data bits, stop bits, parity
    // Start-up identification and settings.
    std::uint32_t startupConfig; // configuration word sent by the start-up
    int startupCounterRange;
    int fastChannelType;    // type with the fast channel (0 = none)
    int triggerRoutingType; // lowest type with PXI trigger routing
    LinkTimes times;
    Handshake handshake;
    Codes codes;
    // Where family A reports more finely than family B (false keeps family B's statuses):
    bool silentPingIsMcuFail = false;    // no answer to 'p' is a wrong answer (mcuFail), not a time-out
    bool reportsRefusedSettings = false; // refused 'o', 'k', 'n', 'G' reach the caller as settingRefused
};

// The PCI vendor id of both families: a configuration constant of ours, which TOLVEX_PCI_VENDOR
// (hexadecimal) overrides for cards that carry another.
inline constexpr std::uint16_t kDefaultVendorId = 0x1B6A;
std::uint16_t configuredVendorId();

// Installs the family of this library; must happen before any other core call.
void installFamily(const Family& family);
const Family& family();

} // namespace tolcore
