// An "emulator" entry of the bench file's "dmms" list, read and checked without starting anything.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "scpibench/scpi_dmm.h"
#include "scpibench/scpibench.h"

namespace qvscpi {

// How the program reaches a bench instrument.
enum class Link { Socket, Serial, Vxi11, Hislip };

struct EmulatorEntry {
    Model model = Model::HP34401A;
    std::string resource; // as the bench file gives it
    bool serial = false;  // ASRL<n>::INSTR rather than a TCP socket
    Link link = Link::Socket;
    std::string device; // VXI-11 or HiSLIP device name ("inst0", "hislip0")
    double timeScale = 1.0;
    Fault fault = Fault::None; // from the start, or after `faultAfter` replies
    int faultMs = 0;
    int faultAfter = 0;
};

// True when entry `e` of "dmms" is one of the bench's SCPI instruments.
bool is_emulator_entry(const nlohmann::json& e);
// Reads the emulator entry `index` of "dmms": "" and the entry, or why it is refused, naming the
// place ("dmms[2].resource: ...").
std::string read_emulator_entry(const nlohmann::json& e, std::size_t index, EmulatorEntry* entry);

} // namespace qvscpi
