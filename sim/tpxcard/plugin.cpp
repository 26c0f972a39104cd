// Bench plug-in of the PCI layer: puts the bench's TPXNN cards on the virtual bus.
#include "tpx_bench.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int qvpci_sim_populate(const char* bench) {
    std::string error;
    int n = tpxsim::populateBench(bench ? bench : "", error);
    if (n < 0) std::fprintf(stderr, "virtual bench: TPXNN cards: %s\n", error.c_str());
    return n;
}
