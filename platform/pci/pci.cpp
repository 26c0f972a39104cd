// Session entry points: pick the backend and pass each operation on.
#include "device.h"

namespace qvpci {

namespace {
// Each thread sees only its own failure text. Open and RegisterCard clear it before working, so a
// text left by an earlier call never shows as theirs.
thread_local std::string last_error;
} // namespace

void setLastError(std::string text) {
    last_error = std::move(text);
}
const std::string& LastError() {
    return last_error;
}

Device* Open() {
    last_error.clear();
    // The backend is chosen again at each Open. release() hands ownership to the caller, who must
    // give it back through Close. A nullptr from either opener comes out unchanged as the failure
    // result.
    auto dev = virtualWanted() ? openVirtual() : openPciAccess();
    return dev.release();
}

std::uint32_t Version(Device* dev) {
    return dev ? kDriverVersion : 0;
}

int Scan(Device* dev, std::uint16_t vendor, std::uint16_t device, std::vector<Location>& found) {
    // Cleared before the null check, so a null session yields an empty list as well as 0.
    found.clear();
    return dev ? dev->scan(vendor, device, found) : 0;
}

bool GetCardInfo(Device* dev, const Location& where, CardInfo& info) {
    // Reset first, so on failure no items from a previous card remain in info.
    info = CardInfo{};
    return dev && dev->cardInfo(where, info);
}

std::uint32_t RegisterCard(Device* dev, CardInfo& info) {
    last_error.clear();
    return dev ? dev->registerCard(info) : 0;
}

std::uint32_t ConfigRead32(Device* dev, const Location& where, std::uint32_t offset) {
    return dev ? dev->configRead32(where, offset) : 0xFFFFFFFFu;
}

std::uint8_t InByte(Device* dev, std::uint32_t registration, std::uint64_t port) {
    // A null session reads 0xFF, the byte form of the all-ones answer of an unclaimed port.
    return dev ? static_cast<std::uint8_t>(dev->portRead(registration, port, 1)) : 0xFF;
}

void OutByte(Device* dev, std::uint32_t registration, std::uint64_t port, std::uint8_t value) {
    if (dev) dev->portWrite(registration, port, 1, value);
}

std::uint32_t InDword(Device* dev, std::uint32_t registration, std::uint64_t port) {
    return dev ? dev->portRead(registration, port, 4) : 0xFFFFFFFFu;
}

void OutDword(Device* dev, std::uint32_t registration, std::uint64_t port, std::uint32_t value) {
    if (dev) dev->portWrite(registration, port, 4, value);
}

void UnregisterCard(Device* dev, std::uint32_t registration) {
    if (dev) dev->unregisterCard(registration);
}

// Deleting nullptr does nothing, so Close(nullptr) is allowed.
void Close(Device* dev) {
    delete dev;
}

const char* BackendName(Device* dev) {
    return dev ? dev->name() : "";
}

} // namespace qvpci
