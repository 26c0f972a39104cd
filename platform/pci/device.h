// The backend behind a session: one class per way of reaching cards.
#pragma once

#include "qvpci/pci.h"

#include <memory>
#include <string>

namespace qvpci {

// Each backend implements every operation. pci.cpp's free functions check for a null session
// before forwarding, so these methods are only reached through a live object.
class Device {
public:
    virtual ~Device() = default;
    virtual const char* name() const = 0;
    virtual int scan(std::uint16_t vendor, std::uint16_t device, std::vector<Location>& found) = 0;
    virtual bool cardInfo(const Location& where, CardInfo& info) = 0;
    virtual std::uint32_t registerCard(CardInfo& info) = 0;
    virtual std::uint32_t configRead32(const Location& where, std::uint32_t offset) = 0;
    // width is 1 (InByte, whose caller keeps only the low byte) or 4 (InDword).
    virtual std::uint32_t portRead(std::uint32_t registration, std::uint64_t port, int width) = 0;
    virtual void portWrite(std::uint32_t registration, std::uint64_t port, int width,
                           std::uint32_t value) = 0;
    virtual void unregisterCard(std::uint32_t registration) = 0;
};

std::unique_ptr<Device> openPciAccess();
std::unique_ptr<Device> openVirtual();
bool virtualWanted();
// Stores the text LastError() returns, for the calling thread only.
void setLastError(std::string text);

} // namespace qvpci
