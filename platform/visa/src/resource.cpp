/*
 * Turns a VISA resource name into a Resource. The text is split at "::" and the first part chooses
 * the interface by its prefix. For TCPIP, USB and GPIB the rest of that part is read as a board
 * number, and then an interface parser fills the other fields. Keywords and interface names are
 * compared in upper case, while host names, device names, paths and serial numbers keep their
 * case. Each parser stops at the first problem and puts the reason in `why`. The Resource is reset
 * first, so any field a name does not give keeps its default.
 */
#include "resource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace qvvisa {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Example: "GPIB::5::INSTR" gives {"GPIB", "5", "INSTR"}. A trailing "::" gives an empty last
// part, and a text without "::" gives one part, so the result is never empty.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find("::", start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 2;
    }
}

// A whole decimal number within [low, high], or (hex) a 0x number.
bool number(const std::string& s, long low, long high, long* out, bool hexAllowed = false) {
    int base = 10;
    std::string digits = s;
    if (hexAllowed && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    // More than nine digits are refused before conversion. A bare "0x" is not treated as hex and
    // fails as a decimal. Example: "0x1AB3" with hex allowed gives 6835.
    if (digits.empty() || digits.size() > 9) return false;
    long v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec != std::errc{} || end != digits.data() + digits.size() || v < low || v > high) return false;
    *out = v;
    return true;
}

bool has_blank(const std::string& s) {
    // Bytes above 127 are not counted, since the lambda sees them as unsigned.
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) || c < 32; });
}

// "TCPIP0" -> board 0; the interface name is matched without case.
bool board_of(const std::string& head, const std::string& interface, int* board, std::string* why) {
    std::string rest = head.substr(interface.size());
    long b = 0;
    // No digits after the interface name means board 0, since b starts at 0.
    if (!rest.empty() && !number(rest, 0, 255, &b)) {
        *why = "the board number \"" + rest + "\" is not a number 0..255";
        return false;
    }
    *board = static_cast<int>(b);
    return true;
}

bool parse_tcpip(const std::vector<std::string>& p, Resource* r, std::string* why) {
    if (p.size() < 2 || p[1].empty()) return *why = "the host name is missing", false;
    if (has_blank(p[1])) return *why = "the host name \"" + p[1] + "\" contains blanks", false;
    r->host = p[1];
    const std::string last = upper(p.back());
    // Example: TCPIP::host::5025::SOCKET gives a TcpSocket on port 5025.
    if (last == "SOCKET") {
        if (p.size() != 4) return *why = "a socket resource is TCPIP::host::port::SOCKET", false;
        long port = 0;
        if (!number(p[2], 1, 65535, &port))
            return *why = "the port \"" + p[2] + "\" is not a number 1..65535", false;
        r->kind = ResourceKind::TcpSocket;
        r->port = static_cast<int>(port);
        return true;
    }
    r->kind = ResourceKind::Vxi11;
    // n counts the parts without a trailing INSTR. TCPIP::host::INSTR gives 2 and keeps the
    // default device inst0 and port 0, while TCPIP::host::hislip0::INSTR gives 3.
    std::size_t n = p.size() - (last == "INSTR" ? 1 : 0);
    if (n > 3) return *why = "too many parts for TCPIP::host[::name][::INSTR]", false;
    if (n == 3) {
        // "name,port": a HiSLIP server's port, or the port of a VXI-11 core channel reached
        // without asking the port mapper
        std::string name = p[2];
        const auto comma = name.find(',');
        if (comma != std::string::npos) {
            long port = 0;
            if (!number(name.substr(comma + 1), 1, 65535, &port))
                return *why = "the port in \"" + name + "\" is not a number 1..65535", false;
            r->port = static_cast<int>(port);
            name.resize(comma);
        }
        if (name.empty() || has_blank(name))
            return *why = "the device name \"" + p[2] + "\" is not valid", false;
        r->device = name;
        // A device name starting with HISLIP, in any case, makes a HiSLIP resource, with port 4880
        // unless a port was given. Example: hislip0,5000 gives device hislip0 on port 5000.
        if (upper(name).rfind("HISLIP", 0) == 0) {
            r->kind = ResourceKind::Hislip;
            if (r->port == 0) r->port = 4880;
        }
    }
    return true;
}

bool parse_serial(const std::string& head, const std::vector<std::string>& p, Resource* r, std::string* why) {
    if (p.size() > 2 || (p.size() == 2 && upper(p[1]) != "INSTR"))
        return *why = "a serial resource is ASRL<n>::INSTR or ASRL<device path>::INSTR", false;
    // The first part is passed as typed, so a device path keeps its case; the four characters
    // skipped are the ASRL prefix.
    std::string rest = head.substr(4);
    r->kind = ResourceKind::Serial;
    if (!rest.empty() && rest[0] == '/') {
        if (has_blank(rest)) return *why = "the device path \"" + rest + "\" contains blanks", false;
        r->path = rest;
        return true;
    }
    long n = 0;
    if (!number(rest, 1, 256, &n))
        return *why = "the port \"" + rest + "\" is neither a number 1..256 nor a device path", false;
    // Example: ASRL3::INSTR opens /dev/ttyS2, since the numbering here starts at 1.
    r->path = "/dev/ttyS" + std::to_string(n - 1);
    return true;
}

bool parse_usb(const std::vector<std::string>& p, Resource* r, std::string* why) {
    if (p.size() < 5 || p.size() > 6 || upper(p.back()) != "INSTR")
        return *why = "a USB resource is USB::vendor::product::serial[::interface]::INSTR", false;
    long v = 0;
    // Vendor and product ids may be decimal or 0x hex, up to 0xFFFF.
    if (!number(p[1], 0, 0xFFFF, &v, true))
        return *why = "the vendor id \"" + p[1] + "\" is not a number", false;
    r->vendor = static_cast<unsigned>(v);
    if (!number(p[2], 0, 0xFFFF, &v, true))
        return *why = "the product id \"" + p[2] + "\" is not a number", false;
    r->product = static_cast<unsigned>(v);
    if (has_blank(p[3])) return *why = "the serial number \"" + p[3] + "\" contains blanks", false;
    r->serial = p[3];
    if (p.size() == 6) {
        if (!number(p[4], 0, 255, &v))
            return *why = "the interface \"" + p[4] + "\" is not a number 0..255", false;
        r->interface = static_cast<int>(v);
    }
    r->kind = ResourceKind::Usb;
    return true;
}

bool parse_gpib(const std::vector<std::string>& p, Resource* r, std::string* why) {
    // Example: GPIB::5::INSTR gives n 2 and primary 5. GPIB::5::3 gives n 3 with secondary 3,
    // which is stored as given.
    std::size_t n = p.size() - (upper(p.back()) == "INSTR" ? 1 : 0);
    if (n < 2 || n > 3) return *why = "a GPIB resource is GPIB::address[::secondary][::INSTR]", false;
    long a = 0;
    if (!number(p[1], 0, 30, &a)) return *why = "the address \"" + p[1] + "\" is not a number 0..30", false;
    r->primary = static_cast<int>(a);
    if (n == 3) {
        if (!number(p[2], 0, 30, &a))
            return *why = "the secondary address \"" + p[2] + "\" is not a number 0..30", false;
        r->secondary = static_cast<int>(a);
    }
    r->kind = ResourceKind::Gpib;
    return true;
}

} // namespace

bool parse_resource(const std::string& text, Resource* r, std::string* why) {
    *r = Resource{};
    if (text.empty()) return *why = "the resource name is empty", false;
    if (text.size() >= 256) return *why = "the resource name is longer than 255 characters", false;
    const auto parts = split(text);
    const std::string head = upper(parts[0]);
    // An empty part is refused unless it is the last one, where the interface parser judges it.
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].empty() && i + 1 < parts.size()) return *why = "an empty part between \"::\"", false;
    if (head.rfind("TCPIP", 0) == 0)
        return board_of(head, "TCPIP", &r->board, why) && parse_tcpip(parts, r, why);
    if (head.rfind("ASRL", 0) == 0) return parse_serial(parts[0], parts, r, why);
    if (head.rfind("USB", 0) == 0) return board_of(head, "USB", &r->board, why) && parse_usb(parts, r, why);
    if (head.rfind("GPIB", 0) == 0)
        return board_of(head, "GPIB", &r->board, why) && parse_gpib(parts, r, why);
    *why = "the interface \"" + parts[0] + "\" is not TCPIP, ASRL, USB or GPIB";
    return false;
}

} // namespace qvvisa
