// Bench files from anywhere: a clear error or a chassis, never a crash; a loaded chassis
// answers a reading.
#include <cstddef>
#include <cstdint>
#include <string>

#include "switchbench/bench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (qvbench::load_text(text).empty()) qvbench::dmm_reading();
    return 0;
}
