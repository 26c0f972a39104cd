/*
 * Converts HiSLIP headers to and from their 16 wire bytes and builds whole messages. encode writes
 * the "HS" prologue, type and control, then the parameter and length highest byte first; decode
 * checks the prologue and reverses this. message takes the header's length from the payload, and
 * size_payload and size_of_payload carry a 64-bit size in the same byte order.
 */
#include "hislip_wire.h"

namespace hislip {

std::array<unsigned char, kHeaderSize> encode(const Header& h) {
    std::array<unsigned char, kHeaderSize> b{};
    b[0] = 'H';
    b[1] = 'S';
    b[2] = h.type;
    b[3] = h.control;
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<unsigned char>(h.parameter >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i)
        b[8 + i] = static_cast<unsigned char>(h.length >> (56 - 8 * i));
    return b;
}

bool decode(const unsigned char* b, Header* h) {
    // Reads 16 bytes from b without a length check, so the caller must supply a whole header.
    if (b[0] != 'H' || b[1] != 'S') return false;
    h->type = b[2];
    h->control = b[3];
    h->parameter = 0;
    for (int i = 0; i < 4; ++i)
        h->parameter = (h->parameter << 8) | b[4 + i];
    h->length = 0;
    for (int i = 0; i < 8; ++i)
        h->length = (h->length << 8) | b[8 + i];
    return true;
}

std::string message(std::uint8_t type, std::uint8_t control, std::uint32_t parameter,
                    const std::string& payload) {
    // The length field is the payload's size, so a message without payload is the 16 header bytes
    // alone.
    const auto head = encode({type, control, parameter, payload.size()});
    std::string m(reinterpret_cast<const char*>(head.data()), head.size());
    return m + payload;
}

std::string size_payload(std::uint64_t size) {
    std::string p(8, '\0');
    for (std::size_t i = 0; i < 8; ++i)
        p[i] = static_cast<char>(size >> (56 - 8 * i));
    return p;
}

std::uint64_t size_of_payload(const std::string& payload) {
    // Fewer than 8 bytes yield 0 rather than a partial number; bytes after the eighth are ignored.
    if (payload.size() < 8) return 0;
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < 8; ++i)
        size = (size << 8) | static_cast<unsigned char>(payload[i]);
    return size;
}

std::string type_name(std::uint8_t type) {
    switch (type) {
    case kInitialize:
        return "Initialize";
    case kInitializeResponse:
        return "InitializeResponse";
    case kFatalError:
        return "FatalError";
    case kError:
        return "Error";
    case kData:
        return "Data";
    case kDataEnd:
        return "DataEND";
    case kDeviceClearComplete:
        return "DeviceClearComplete";
    case kDeviceClearAcknowledge:
        return "DeviceClearAcknowledge";
    case kAsyncMaxMsgSize:
        return "AsyncMaxMsgSize";
    case kAsyncMaxMsgSizeResponse:
        return "AsyncMaxMsgSizeResponse";
    case kAsyncInitialize:
        return "AsyncInitialize";
    case kAsyncInitializeResponse:
        return "AsyncInitializeResponse";
    case kAsyncDeviceClear:
        return "AsyncDeviceClear";
    case kAsyncDeviceClearAcknowledge:
        return "AsyncDeviceClearAcknowledge";
    default:
        // Codes not listed, such as 4, 5 or 10 to 14, come out as their decimal number.
        return "type " + std::to_string(type);
    }
}

} // namespace hislip
