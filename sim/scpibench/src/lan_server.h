// The bench's LAN instrument servers (VXI-11 over ONC RPC, HiSLIP) in front of an instrument model:
// they carry program messages to it and its replies back, and play the fault it is set to in the
// way the protocol shows it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "scpibench/scpibench.h"

namespace qvscpi {

// What the instrument makes of one program message: its reply (without terminator, "" for none)
// and the fault in force, which the link plays.
struct Reply {
    std::string text;
    bool terminated = true; // false: the reply never ends (a flood)
    Fault fault = Fault::None;
    int ms = 0;
};
using Responder = std::function<Reply(const std::string& line)>;

class LanServer {
public:
    virtual ~LanServer() = default;
    // The resource the server answers under ("TCPIP0::127.0.0.1::inst0,40123::INSTR").
    virtual std::string live() const = 0;
};

// Each listens on a free loopback port for the device name `device` ("inst0", "hislip0").
std::unique_ptr<LanServer> start_vxi11_server(const std::string& device, Responder respond, std::string* why);
std::unique_ptr<LanServer> start_hislip_server(const std::string& device, Responder respond,
                                               std::string* why);

// The bytes of program messages split at their line feeds; a message that did not end stays in `input`.
std::vector<std::string> take_lines(std::string* input, bool endOfMessage);

} // namespace qvscpi
