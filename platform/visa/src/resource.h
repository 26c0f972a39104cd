// Resource names of the built-in transports, parsed and checked.
#pragma once

#include <string>

namespace qvvisa {

enum class ResourceKind { TcpSocket, Vxi11, Hislip, Serial, Usb, Gpib };

struct Resource {
    ResourceKind kind = ResourceKind::TcpSocket;
    int board = 0;
    std::string host;             // TCPIP
    int port = 0;                 // TCPIP socket or HiSLIP; VXI-11: 0 asks the port mapper
    std::string device = "inst0"; // VXI-11 or HiSLIP device name
    std::string path;             // serial device
    unsigned vendor = 0, product = 0;
    std::string serial;              // USB serial number ("" matches any)
    int interface = -1;              // USB interface number, -1 for any
    int primary = 0, secondary = -1; // GPIB addresses
};

// Parses `text`; on failure returns false and says what is wrong in `why` (without the resource).
bool parse_resource(const std::string& text, Resource* resource, std::string* why);

} // namespace qvvisa
