// What the stand-in tolpix records of each call (fake_tolpix.cpp).
#pragma once

#include "tolpix/tolpix_ordinals.h"

#include <bit>
#include <cstdint>
#include <type_traits>

struct ProbeCall {
    int ordinal;
    int argc;
    std::uint64_t args[5];
};

// An argument as the probe records it: pointers by address, numbers as integers, floating point as
// the bits of a double.
template <class T> std::uint64_t probeBits(T v) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(v);
    else if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<std::uint64_t>(static_cast<double>(v));
    else
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}

// What the stand-in returns for each ordinal, so a test sees the result come back unchanged.
constexpr int probeResult(int ordinal) {
    return -1000 - ordinal;
}

extern "C" ProbeCall TpxProbeLastCall();
