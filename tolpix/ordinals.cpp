// The ordinal interface: tolwrap and programs written for the card import the exports by number,
// and these numbers never change.
#include "tolpix/tolpix.h"

#include <array>

namespace {

template <class F> TpxProc proc(F* f) {
    return reinterpret_cast<TpxProc>(f);
}

#define TPX_ENTRY(ordinal, name, params, args) TpxOrdinalEntry{ordinal, #name, proc(name)},
const std::array kOrdinals{TPX_ORDINALS(TPX_ENTRY)};
#undef TPX_ENTRY

static_assert(kOrdinals.size() == TPX_ORDINAL_COUNT);

} // namespace

extern "C" TOLPIX_API const TpxOrdinalEntry* TpxOrdinalTable(int* count) {
    if (count) *count = static_cast<int>(kOrdinals.size());
    return kOrdinals.data();
}

extern "C" TOLPIX_API TpxProc TpxGetProcByOrdinal(int ordinal) {
    // The table holds 1..97 without gaps, each at index ordinal - 1.
    if (ordinal < 1 || ordinal > static_cast<int>(kOrdinals.size())) return nullptr;
    return kOrdinals[static_cast<std::size_t>(ordinal - 1)].proc;
}
