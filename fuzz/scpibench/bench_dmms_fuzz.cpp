// The "dmms" list of a bench file from anywhere: each SCPI instrument entry is read or refused
// with its place named, and every DMM of a loaded bench answers a reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scpibench/bench_entry.h"
#include "switchbench/bench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!qvbench::load_text(text).empty()) return 0;
    const nlohmann::json dmms = qvbench::dmms();
    for (std::size_t i = 0; i < dmms.size() && i < 64; ++i) {
        qvbench::dmm_reading(static_cast<int>(i));
        if (!qvscpi::is_emulator_entry(dmms[i])) continue;
        qvscpi::EmulatorEntry entry;
        const std::string why = qvscpi::read_emulator_entry(dmms[i], i, &entry);
        if (!why.empty()) {
            if (why.rfind("dmms[" + std::to_string(i) + "]", 0) != 0) std::abort();
            continue;
        }
        if (entry.resource.empty() || !(entry.timeScale >= 0)) std::abort();
        qvscpi::ScpiDmm dmm(entry.model, [i] { return qvbench::dmm_reading(static_cast<int>(i)); });
        dmm.execute("*RST;:CONF:FRES 200,MAX;:READ?");
    }
    return 0;
}
