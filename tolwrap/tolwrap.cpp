// The forwarders. Each one calls the tolpix export of its own ordinal through tolpix's ordinal
// table; nothing is checked, converted, logged or kept.
#include "tolwrap/tolwrap.h"

#include "tolpix/tolpix_table.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// tolpix's exports by ordinal, taken once when the library is loaded.
std::array<TpxProc, TPX_ORDINAL_COUNT + 1> procs = [] {
    // Index 0 stays null so that each index equals its ordinal, which starts at 1.
    std::array<TpxProc, TPX_ORDINAL_COUNT + 1> p{};
    for (int n = 1; n <= TPX_ORDINAL_COUNT; ++n) {
        p[static_cast<std::size_t>(n)] = TpxGetProcByOrdinal(n);
        // Any missing ordinal aborts the process while it loads, so no forwarder needs a null
        // check.
        if (!p[static_cast<std::size_t>(n)]) {
            std::fprintf(stderr, "tolwrap: tolpix has no export at ordinal %d\n", n);
            std::abort();
        }
    }
    return p;
}();

// The type of the tolpix export at each ordinal.
template <int N> struct TpxType;
// Each specialization gives the pointer type of the tolpix export, e.g. params (int nDmm, int on)
// gives int(*)(int nDmm, int on).
#define TPX_TYPE(ordinal, name, params, args)                                                                \
    template <> struct TpxType<ordinal> { using type = int(*) params; };
TPX_ORDINALS(TPX_TYPE)
#undef TPX_TYPE

template <int N> typename TpxType<N>::type target() {
    // The cast restores the signature that TPX_ORDINALS declares for ordinal N.
    return reinterpret_cast<typename TpxType<N>::type>(procs[N]);
}

} // namespace

#define TW_FORWARD(ordinal, name, params, args)                                                              \
    extern "C" TOLWRAP_API int _tw##name params {                                                            \
        return target<ordinal>() args;                                                                       \
    }
// Expands one _tw forwarder for each ordinal in the prefixed list; ordinals 95 to 97 are written
// out by hand below.
TPX_ORDINALS_PREFIXED(TW_FORWARD)
#undef TW_FORWARD

extern "C" TOLWRAP_API int _twDMMSetACCapsDelay(int nDmm, int on) {
    // Reaches whatever tolpix exports at ordinal 95, whatever this function's own name says.
    return target<95>()(nDmm, on);
}

extern "C" TOLWRAP_API int _twDMMSetOffsetOhms(int nDmm, int divider) {
    return target<96>()(nDmm, divider);
}

extern "C" TOLWRAP_API int SetTotalizerDivider(int nDmm, int relay, int count) {
    return target<97>()(nDmm, relay, count);
}

namespace {

template <class F> TwProc proc(F* f) {
    return reinterpret_cast<TwProc>(f);
}

// Keeps the exported _tw name in the table, not the tolpix name.
#define TW_ENTRY(ordinal, name, params, args) TwOrdinalEntry{ordinal, "_tw" #name, proc(_tw##name)},
const std::array kOrdinals{TPX_ORDINALS_PREFIXED(TW_ENTRY)
                               TwOrdinalEntry{95, "_twDMMSetACCapsDelay", proc(_twDMMSetACCapsDelay)},
                           TwOrdinalEntry{96, "_twDMMSetOffsetOhms", proc(_twDMMSetOffsetOhms)},
                           TwOrdinalEntry{97, "SetTotalizerDivider", proc(SetTotalizerDivider)}};
#undef TW_ENTRY

// Checks that the prefixed list plus the three hand-written entries together count
// TPX_ORDINAL_COUNT entries.
static_assert(kOrdinals.size() == TPX_ORDINAL_COUNT);

} // namespace

extern "C" TOLWRAP_API const TwOrdinalEntry* TwOrdinalTable(int* count) {
    // count may be null; then only the table pointer is returned.
    if (count) *count = static_cast<int>(kOrdinals.size());
    return kOrdinals.data();
}

extern "C" TOLWRAP_API TwProc TwGetProcByOrdinal(int ordinal) {
    // Relies on the table being listed in ordinal order from 1, e.g. ordinal 97 reads index 96,
    // the SetTotalizerDivider entry.
    if (ordinal < 1 || ordinal > static_cast<int>(kOrdinals.size())) return nullptr;
    return kOrdinals[static_cast<std::size_t>(ordinal - 1)].proc;
}
