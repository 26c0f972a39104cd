// The bench's "dmms" list: any text gives cards or a reason, never a crash.
#include "bench.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<tvxsim::BenchCard> cards;
    std::string error;
    tvxsim::readBenchText(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent/", cards,
                          error);
    return 0;
}
