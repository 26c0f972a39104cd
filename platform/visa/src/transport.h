// One open instrument connection of the built-in layer. Stream transports (socket, serial) know
// no message end; message transports (VXI-11, USBTMC, GPIB) report END with the last byte.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "resource.h"
#include "visa/visa.h"

namespace qvvisa {

// Line settings a session keeps; serial lines apply them, the others ignore them.
struct LineSettings {
    unsigned baud = 9600;
    int dataBits = 8;
    ViAttrState parity = VI_ASRL_PAR_NONE;
    ViAttrState stopBits = VI_ASRL_STOP_ONE;
    ViAttrState flow = VI_ASRL_FLOW_NONE;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Writes all `count` bytes within `timeoutMs`; `end` asks message transports to mark the end.
    virtual ViStatus write(const unsigned char* data, std::size_t count, bool end, unsigned timeoutMs,
                           std::size_t* written) = 0;
    // Reads what arrives first, at most `count` bytes, waiting at most `timeoutMs`; sets `*end`
    // when the instrument marked the message end with the last byte.
    virtual ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                               bool* end) = 0;
    virtual ViStatus apply(const LineSettings&) { return VI_SUCCESS; }
    // Drops a reply the instrument still holds (one that came after its time-out); message
    // transports clear the device, stream transports are drained by the caller.
    virtual ViStatus discard_input(unsigned /*timeoutMs*/) { return VI_SUCCESS; }
    virtual bool is_stream() const { return true; }
};

// Each returns the open transport, or nullptr with the status and what went wrong.
using OpenResult = std::unique_ptr<Transport>;
OpenResult open_tcp_socket(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why);
OpenResult open_serial(const Resource& r, const LineSettings& line, ViStatus* status, std::string* why);
OpenResult open_vxi11(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why);
OpenResult open_hislip(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why);
// A TCP connection (non-blocking, no delay) within the time-out: its descriptor, or -1 with the
// status and what went wrong.
int tcp_connect(const std::string& host, int port, unsigned timeoutMs, ViStatus* status, std::string* why);
OpenResult open_usbtmc(const Resource& r, ViStatus* status, std::string* why);
// The usbtmc devices connected, as USB0::0xVVVV::0xPPPP::serial::INSTR.
std::vector<std::string> usbtmc_resources();
OpenResult open_gpib(const Resource& r, ViStatus* status, std::string* why);

// Milliseconds left until `deadline` (a steady-clock time in ms); 0 when it has passed.
unsigned long long now_ms();

} // namespace qvvisa
