// The ordinal interface: programs written for the card import the exports by number, and these
// numbers never change.
#include "tolvex/tolvex.h"
#include "tolvex/tolvex_measure.h"

#include <algorithm>
#include <array>

namespace {

template <class F> TvxProc proc(F* f) {
    return reinterpret_cast<TvxProc>(f);
}

const std::array kOrdinals{
    TvxOrdinalEntry{1, "DMMInit", proc(DMMInit)},
    TvxOrdinalEntry{2, "DMMSetAperture", proc(DMMSetAperture)},
    TvxOrdinalEntry{3, "DMMGetAperture", proc(DMMGetAperture)},
    TvxOrdinalEntry{8, "DMMSetFuncRange", proc(DMMSetFuncRange)},
    TvxOrdinalEntry{10, "DMMRead", proc(DMMRead)},
    TvxOrdinalEntry{13, "DMMSetAutoRange", proc(DMMSetAutoRange)},
    TvxOrdinalEntry{15, "DMMErrString", proc(DMMErrString)},
    TvxOrdinalEntry{66, "DMMGetType", proc(DMMGetType)},
    TvxOrdinalEntry{67, "DMMGetID", proc(DMMGetID)},
    TvxOrdinalEntry{69, "DMMGetVer", proc(DMMGetVer)},
    TvxOrdinalEntry{72, "DMMTerminate", proc(DMMTerminate)},
};

} // namespace

extern "C" TOLVEX_API const TvxOrdinalEntry* TvxOrdinalTable(int* count) {
    if (count) *count = static_cast<int>(kOrdinals.size());
    return kOrdinals.data();
}

extern "C" TOLVEX_API TvxProc TvxGetProcByOrdinal(int ordinal) {
    auto it = std::lower_bound(kOrdinals.begin(), kOrdinals.end(), ordinal,
                               [](const TvxOrdinalEntry& e, int o) { return e.ordinal < o; });
    return it != kOrdinals.end() && it->ordinal == ordinal ? it->proc : nullptr;
}
