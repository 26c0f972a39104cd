// Program messages as the bench's SCPI instruments receive them, one line each: every line gets an
// answer or an entry in the error queue, never a crash, and the queue stays within its 20 places.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scpibench/scpi_dmm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the model and the resistance between the terminals.
    const auto model = static_cast<qvscpi::Model>(data[0] % 5);
    const double ohms[] = {100.0, 1e99, 0.0, -1.0, 1e7, 250.0, 1e36, 12.5};
    const double r = ohms[(data[0] / 5) % 8];
    qvscpi::ScpiDmm dmm(model, [r] { return r; });
    std::string line;
    auto run = [&] {
        dmm.execute(line);
        line.clear();
    };
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n')
            run();
        else
            line += static_cast<char>(data[i]);
    }
    run();
    int errors = 0;
    for (;; ++errors) {
        const std::string e = dmm.execute("SYST:ERR?");
        if (e.rfind("+0,", 0) == 0) break;
        if (errors > 20) std::abort();
    }
    return 0;
}
