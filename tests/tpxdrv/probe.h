// What the stand-in tolpix records of each call (fake_tolpix.cpp).
#pragma once

#include "tolpix/tolpix_ordinals.h"

#include <cstdint>

struct ProbeCall {
    int ordinal;
    int argc;
    std::uint64_t args[5];
};

// What the stand-in returns for each ordinal, so a test sees the result come back unchanged.
constexpr int probeResult(int ordinal) {
    return -1000 - ordinal;
}

extern "C" ProbeCall TpxProbeLastCall();
