// The SCPI instruments of the virtual bench: each "dmms" entry of the bench file with an
// "emulator" key is an instrument that answers under the entry's "resource":
//
//   {"emulator": "34401A" | "34410A" | "34460A" | "34461A" | "34465A" | "34470A"
//               | "2000" | "2010" | "2015",
//    "resource": "TCPIP0::127.0.0.1::5025::SOCKET"   (a loopback TCP port)
//              | "TCPIP0::127.0.0.1::inst0::INSTR"   (VXI-11 over ONC RPC on loopback)
//              | "TCPIP0::127.0.0.1::hislip0::INSTR" (HiSLIP on loopback)
//              | "ASRL1::INSTR",                     (a serial line: a pseudo-terminal)
//    "module": "PXI0::10::INSTR",                    (optional: the module it is wired to)
//    "time_scale": 1.0}                              (optional: 0 answers without integration time)
//
// The instruments start when a program first opens one of their resources; each listens where
// the system gives it room (a free TCP port, a fresh pseudo-terminal), and the VISA layer asks
// here where that is, so that two programs on one machine never meet each other's bench.
#pragma once

#include <string>
#include <vector>

namespace qvscpi {

enum class Fault {
    None,
    NoAnswer,   // queries get no reply
    LateAnswer, // replies come `ms` late
    Cut,        // the next query closes the connection
    Garbage,    // replies are not numbers
    Split,      // replies arrive in pieces, `ms` apart
    Nul,        // replies carry NUL bytes
    Flood,      // a reply of 1 MB without terminator; with `ms`, bytes without end for that long
    // the link's protocol fails the query: an RPC system error (VXI-11), an Error message
    // (HiSLIP); a socket or serial line answers nothing
    ProtocolError,
};

// Starts the instruments of the loaded bench (once; again after the bench changed). "" or why not.
std::string start();
// Where the instrument of a bench resource listens ("TCPIP0::127.0.0.1::40123::SOCKET",
// "TCPIP0::127.0.0.1::inst0,40125::INSTR", "ASRL/dev/pts/7::INSTR"); "" when the bench has no such
// instrument.
std::string live_resource(const std::string& benchResource);
// The latest program messages an instrument received (the last 4096), in order, each as received
// up to its line feed (a carriage return before it stays).
std::vector<std::string> log(const std::string& benchResource);
void clear_log(const std::string& benchResource);
void set_fault(const std::string& benchResource, Fault fault, int ms = 0);
// Stops every instrument (their connections end).
void stop();

} // namespace qvscpi

// For the VISA layer: the live resource of a bench resource; 1 when known, else 0.
extern "C" int qvscpi_bench_resource(const char* resource, char* live, int size);
// For the instrument search: the bench resources of all instruments, one a line; their count.
extern "C" int qvscpi_bench_resources(char* resources, int size);
