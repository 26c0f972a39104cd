// Bench plug-in of the PCI layer: puts the bench's TVX8xx cards on the virtual bus.
#include "bench.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int qvpci_sim_populate(const char* bench) {
    std::string error;
    int n = tvxsim::populateBench(bench ? bench : "", error);
    if (n < 0) std::fprintf(stderr, "virtual bench: TVX8xx cards: %s\n", error.c_str());
    return n;
}
