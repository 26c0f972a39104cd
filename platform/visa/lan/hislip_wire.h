// HiSLIP messages as they travel: a 16-byte header ("HS", message type, control code, a 32-bit
// parameter and a 64-bit payload length, big-endian) and the payload. Shared by the built-in
// client and the bench's instruments.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hislip {

inline constexpr int kDefaultPort = 4880;
inline constexpr std::uint16_t kProtocolVersion = 0x0100; // 1.0
inline constexpr std::uint32_t kFirstMessageId = 0xFFFFFF00u;
inline constexpr std::size_t kHeaderSize = 16;

enum Type : std::uint8_t {
    kInitialize = 0,
    kInitializeResponse = 1,
    kFatalError = 2,
    kError = 3,
    kData = 6,
    kDataEnd = 7,
    kDeviceClearComplete = 8,
    kDeviceClearAcknowledge = 9,
    kAsyncMaxMsgSize = 15,
    kAsyncMaxMsgSizeResponse = 16,
    kAsyncInitialize = 17,
    kAsyncInitializeResponse = 18,
    kAsyncDeviceClear = 19,
    kAsyncDeviceClearAcknowledge = 23,
};

// Fatal error codes (control code of FatalError).
enum Fatal : std::uint8_t {
    kUnidentifiedError = 0,
    kPoorlyFormedHeader = 1,
    kNoChannelsYet = 2,
    kInvalidInitSequence = 3,
    kTooManyConnections = 4,
};

struct Header {
    std::uint8_t type = 0;
    std::uint8_t control = 0;
    std::uint32_t parameter = 0;
    std::uint64_t length = 0;
};

std::array<unsigned char, kHeaderSize> encode(const Header& h);
// False when the bytes are not a HiSLIP header (no "HS" prologue).
bool decode(const unsigned char* bytes, Header* h);
// A whole message: header and payload.
std::string message(std::uint8_t type, std::uint8_t control, std::uint32_t parameter,
                    const std::string& payload = {});
// The 8-byte big-endian payload of AsyncMaxMsgSize and its response; 0 from fewer bytes.
std::string size_payload(std::uint64_t size);
std::uint64_t size_of_payload(const std::string& payload);
// The name of a message type for texts ("Data", "type 42").
std::string type_name(std::uint8_t type);

} // namespace hislip
