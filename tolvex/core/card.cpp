// Finding, claiming and releasing a card, and reaching its registers.
#include "card.h"

#include <qvpci/texts.h>
#include <string>
#include <vector>

namespace tolcore {

namespace {

// One diagnostic text for all slots, as the open-card box shows it.
std::string diagnostic;

// Built on first use with one Card per family slot, each reset to the family template; resetCard
// calls cards() again, which returns this same table because resize has already made it non-empty.
std::vector<Card>& cards() {
    static std::vector<Card> table;
    if (table.empty()) {
        table.resize(static_cast<std::size_t>(family().slotCount));
        for (int i = 0; i < family().slotCount; ++i)
            resetCard(i);
    }
    return table;
}

// Rounds the length up to a power of two and returns one less, for masking offsets; example: 0x30
// becomes 64, giving 0x3F. A length of 0 or 1 gives 0.
std::uint64_t sizeMaskOf(std::uint64_t length) {
    std::uint64_t size = 1;
    while (size < length)
        size <<= 1;
    return size - 1;
}

// Matches each memory and I/O item to the BAR that holds its base. Address space 0 is required.
bool checkResources(Card& c, const qvpci::CardInfo& info) {
    // Set when any interrupt item is listed; its details are not kept.
    bool interrupt = false;
    for (const auto& item : info.items) {
        if (item.kind == qvpci::ItemKind::Interrupt) {
            interrupt = true; // at most one is taken
            continue;
        }
        bool memory = item.kind == qvpci::ItemKind::Memory;
        // Tries BARs 0..5 at 0x10..0x24, then the expansion ROM register at 0x30 as slot 6.
        for (int bar = 0; bar < 7; ++bar) {
            std::uint32_t offset = bar < 6 ? 0x10u + 4u * static_cast<std::uint32_t>(bar) : 0x30u;
            std::uint32_t cfg = qvpci::ConfigRead32(c.device, c.location, offset);
            // The low bits of a BAR are flags (four for memory, two for I/O); for the ROM
            // register, the low eleven bits are masked instead.
            std::uint64_t base = cfg & (memory ? ~0xFu : ~0x3u);
            if (bar == 6) base = cfg & ~0x7FFu;
            // A BAR already matched is not taken again, so two items with the same base land in
            // two BARs only if both BARs carry that base.
            if (base != item.base || c.spaces[bar].present) continue;
            c.spaces[bar] =
                AddressSpace{true, memory, item.base, static_cast<volatile std::uint8_t*>(item.mapped),
                             sizeMaskOf(item.length)};
            break;
        }
    }
    c.hasInterrupt = interrupt;
    return c.spaces[0].present;
}

// Unregisters before closing the device handle; the Card's other fields, such as location and
// type, are kept.
void closeSession(Card& c) {
    if (c.registration) qvpci::UnregisterCard(c.device, c.registration);
    if (c.device) qvpci::Close(c.device);
    c.device = nullptr;
    c.registration = 0;
    c.hasInterrupt = false;
    c.spaces = {};
}

// Records the failing step's text plus the driver's last error, tears down what was opened, and
// returns the family's open-failure code.
int fail(Card& c, const char* text) {
    diagnostic = text;
    diagnostic += qvpci::LastError();
    closeSession(c);
    return family().codes.openFail;
}

} // namespace

Card* cardAt(int nDmm) {
    if (nDmm < 0 || nDmm >= family().slotCount) return nullptr;
    return &cards()[static_cast<std::size_t>(nDmm)];
}

Card* openCardAt(int nDmm) {
    Card* c = cardAt(nDmm);
    // A slot counts as open only while it holds a registration.
    return c && c->registration ? c : nullptr;
}

void resetCard(int nDmm) {
    Card& c = cards()[static_cast<std::size_t>(nDmm)];
    c = Card{};
    const Family& f = family();
    c.dmmType = f.templateType;
    c.apertureCode = f.templateAperture;
    c.mcuConfig = f.templateConfig;
    c.divisor = f.templateDivisor;
}

const char* pciDiagnostic() {
    return diagnostic.c_str();
}

int countCards() {
    qvpci::Device* dev = qvpci::Open();
    if (!dev) {
        diagnostic = std::string(qvpci::text::kOpenFailed) + qvpci::LastError();
        return 0;
    }
    std::vector<qvpci::Location> found;
    int n = qvpci::Scan(dev, family().vendorId, family().deviceId, found);
    qvpci::Close(dev);
    if (n == 0) diagnostic = qvpci::text::kNoCards;
    return n;
}

int openCard(int nDmm) {
    Card* cp = cardAt(nDmm);
    if (!cp) {
        diagnostic = qvpci::text::kOutOfRange;
        return family().codes.noCard;
    }
    Card& c = *cp;
    releaseCard(nDmm); // a second open starts afresh instead of tripping over its own claim
    // countCards opens and closes its own device handle to count the cards before this slot's
    // session begins.
    int count = countCards();
    if (nDmm >= count) {
        // With no cards at all, countCards has already left kNoCards in the diagnostic.
        if (count > 0) diagnostic = qvpci::text::kOutOfRange;
        return family().codes.noCard;
    }
    diagnostic.clear();
    c.device = qvpci::Open();
    if (!c.device) return fail(c, qvpci::text::kOpenFailed);
    if (qvpci::Version(c.device) < family().minDriverVersion) return fail(c, qvpci::text::kBadVersion);
    std::vector<qvpci::Location> found;
    int n = qvpci::Scan(c.device, family().vendorId, family().deviceId, found);
    if (n == 0) return fail(c, qvpci::text::kCardNotFound);
    if (nDmm >= n) return fail(c, qvpci::text::kOutOfRange);
    // Cards are numbered in scan order, so nDmm selects the nDmm-th match.
    c.location = found[static_cast<std::size_t>(nDmm)];
    qvpci::CardInfo info;
    if (!qvpci::GetCardInfo(c.device, c.location, info)) return fail(c, qvpci::text::kCardNotFound);
    c.registration = qvpci::RegisterCard(c.device, info);
    if (!c.registration) return fail(c, qvpci::text::kLockFailed);
    if (!checkResources(c, info)) return fail(c, qvpci::text::kMissingItems);

    // Config offset 0x2C holds the subsystem dword; its high half selects the type.
    c.subsystem = qvpci::ConfigRead32(c.device, c.location, 0x2C);
    c.cardWord = readBridge(nDmm, kBridgeCardWord);
    c.bridge34 = readBridge(nDmm, kBridge34);
    c.hwWord = readBridge(nDmm, kBridgeHwWord);
    c.bridge08 = readBridge(nDmm, kBridge08);
    c.dmmType = typeFromSubsystem(c.subsystem);
    c.identified = true;
    // The link starts unknown: nothing cached, no fast mode.
    c.configKnown = false;
    // -1 marks each of these cached settings as not yet known.
    c.adMode = c.input = c.hiLo = c.gainStep = c.gain = -1;
    c.fastAvailable = c.fastMode = false;
    c.guardVersion = 0;
    return 0;
}

void releaseCard(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) {
        // An unregistered slot may still hold a device handle left by a failed open; that handle
        // is closed here.
        if (Card* closed = cardAt(nDmm)) closeSession(*closed);
        return;
    }
    // Bit 6 of the interrupt control register is cleared before the session closes, while the
    // bridge can still be reached.
    if (c->hasInterrupt) writeBridge(nDmm, kBridgeIntCtl, readBridge(nDmm, kBridgeIntCtl) & ~0x40u);
    closeSession(*c);
    c->fastMode = false;
}

bool isCardOpen(int nDmm) {
    return openCardAt(nDmm) != nullptr;
}

int typeFromSubsystem(std::uint32_t subsystem) {
    // Example: subsystem 0x08601234 gives id 0x0860.
    auto id = static_cast<std::uint16_t>(subsystem >> 16);
    for (const auto& t : family().types)
        if (t.subsystemId == id) return t.type;
    return family().unknownType;
}

int readReg(int nDmm, int offset) {
    Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    const AddressSpace& s = c->spaces[2];
    // Without BAR 2, reads give 0xFF and writes are dropped.
    if (!s.present) return 0xFF;
    // Memory access wraps the offset with the BAR's size mask; I/O access adds it to the base
    // unmasked.
    if (s.isMemory) return s.mapped[offset & s.sizeMask];
    return qvpci::InByte(c->device, c->registration, s.base + static_cast<std::uint64_t>(offset));
}

int writeReg(int nDmm, int offset, int value) {
    Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    const AddressSpace& s = c->spaces[2];
    if (!s.present) return 0;
    if (s.isMemory)
        s.mapped[offset & s.sizeMask] = static_cast<std::uint8_t>(value);
    else
        qvpci::OutByte(c->device, c->registration, s.base + static_cast<std::uint64_t>(offset),
                       static_cast<std::uint8_t>(value));
    return 0;
}

std::uint32_t readBridge(int nDmm, int offset) {
    Card* c = openCardAt(nDmm);
    if (!c || !c->spaces[0].present) return 0xFFFFFFFFu;
    const AddressSpace& s = c->spaces[0];
    // The offset is masked to the BAR and rounded down to a 4-byte boundary.
    if (s.isMemory) return *reinterpret_cast<volatile std::uint32_t*>(s.mapped + (offset & s.sizeMask & ~3u));
    return qvpci::InDword(c->device, c->registration, s.base + static_cast<std::uint64_t>(offset));
}

void writeBridge(int nDmm, int offset, std::uint32_t value) {
    Card* c = openCardAt(nDmm);
    if (!c || !c->spaces[0].present) return;
    const AddressSpace& s = c->spaces[0];
    if (s.isMemory)
        *reinterpret_cast<volatile std::uint32_t*>(s.mapped + (offset & s.sizeMask & ~3u)) = value;
    else
        qvpci::OutDword(c->device, c->registration, s.base + static_cast<std::uint64_t>(offset), value);
}

void setMcrBits(int nDmm, std::uint8_t bits, bool on) {
    int mcr = readReg(nDmm, kRegMcr);
    // A negative read, such as the code for a card that is not open, leaves the register
    // untouched.
    if (mcr < 0) return;
    writeReg(nDmm, kRegMcr, on ? (mcr | bits) : (mcr & ~bits));
}

std::uint32_t configDword(int nDmm, std::uint32_t offset) {
    Card* c = openCardAt(nDmm);
    return c ? qvpci::ConfigRead32(c->device, c->location, offset) : 0xFFFFFFFFu;
}

int WriteSPR(int nDmm, int value) {
    // Only the low byte is written, and 0 is returned even when the card is not open.
    writeReg(nDmm, kRegScratch, value & 0xFF);
    return 0;
}

int ReadSPR(int nDmm) {
    return readReg(nDmm, kRegScratch);
}

// The raw config values of BARs 0..2 at 0x10, 0x14 and 0x18, flag bits included; 0xFFFFFFFF when
// the card is not open.
std::uint32_t GetBAR0(int nDmm) {
    return configDword(nDmm, 0x10);
}
std::uint32_t GetBAR1(int nDmm) {
    return configDword(nDmm, 0x14);
}
std::uint32_t GetBAR2(int nDmm) {
    return configDword(nDmm, 0x18);
}

} // namespace tolcore
