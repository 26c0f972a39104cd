// The PCI layer the DMM driver libraries stand on: it finds cards by vendor and device id, claims them
// for one user, and moves bytes and dwords through their address spaces. It offers the eight operations
// the drivers need (open, version, scan, card information, registration, configuration reads, port
// transfers, unregistration and close) over two backends: real cards through libpciaccess, and the
// virtual bench (see virtual_bus.h), chosen when QVRLX_BENCH is set or a test asks for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvpci {

// What Version() reports; drivers insist on a minimum.
inline constexpr std::uint32_t kDriverVersion = 1200;

struct Location {
    std::uint32_t domain = 0;
    std::uint32_t bus = 0;
    std::uint32_t slot = 0;
    std::uint32_t function = 0;
};

enum class ItemKind : std::uint8_t { Memory, Io, Interrupt };

// One resource of a card: an address space (memory or I/O) or its interrupt line.
struct Item {
    ItemKind kind = ItemKind::Io;
    std::uint64_t base = 0;   // bus address (memory) or first port (I/O)
    std::uint64_t length = 0; // bytes
    std::uint32_t irq = 0;    // interrupt items
    void* mapped = nullptr;   // memory items: the user mapping, filled by RegisterCard
};

struct CardInfo {
    Location location;
    std::vector<Item> items;
};

// One open session with the PCI layer. Obtained from Open(), given back with Close().
class Device;

// Opens a session; nullptr on failure (LastError() tells why).
Device* Open();
std::uint32_t Version(Device* dev);
// Lists the cards with the given ids in enumeration order; returns how many there are.
int Scan(Device* dev, std::uint16_t vendor, std::uint16_t device, std::vector<Location>& found);
// The card's resources at the given location; false when no card is there.
bool GetCardInfo(Device* dev, const Location& where, CardInfo& info);
// Claims the card's items for this session alone. Returns the registration handle, 0 when the card is
// held by someone else or its spaces cannot be reached (LastError() tells why). Memory items get their
// user mapping in info.
std::uint32_t RegisterCard(Device* dev, CardInfo& info);
// A dword of the card's configuration space (0xFFFFFFFF when nothing answers).
std::uint32_t ConfigRead32(Device* dev, const Location& where, std::uint32_t offset);
// Port transfers on a registered card's I/O items; the port is absolute (item base + offset). A port
// outside the card's items reads all ones and ignores writes, as an unclaimed bus cycle does.
std::uint8_t InByte(Device* dev, std::uint32_t registration, std::uint64_t port);
void OutByte(Device* dev, std::uint32_t registration, std::uint64_t port, std::uint8_t value);
std::uint32_t InDword(Device* dev, std::uint32_t registration, std::uint64_t port);
void OutDword(Device* dev, std::uint32_t registration, std::uint64_t port, std::uint32_t value);
void UnregisterCard(Device* dev, std::uint32_t registration);
void Close(Device* dev);

// Why the last operation of this thread failed, as one or more lines ending in '\n'; empty when the
// layer has nothing to add to the caller's own text.
const std::string& LastError();
// "libpciaccess" or "virtual bench".
const char* BackendName(Device* dev);

} // namespace qvpci
