// A stand-in for tolpix with the same name, symbol version and ordinal table, whose every export
// records its ordinal and arguments: tolwrap built against it shows where each forwarder lands.
#include "probe.h"

#include "tolpix/tolpix_table.h"

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace {

ProbeCall last{};

template <class... A> int record(int ordinal, A... args) {
    last = ProbeCall{ordinal, static_cast<int>(sizeof...(A)), {probeBits(args)...}};
    return probeResult(ordinal);
}

#define FAKE_EXPORT(ordinal, name, params, args)                                                             \
    int fake_##name params {                                                                                 \
        return record args_with_ordinal(ordinal, args);                                                      \
    }
#define args_with_ordinal(ordinal, args) (ordinal, FAKE_UNPACK args)
#define FAKE_UNPACK(...) __VA_ARGS__
TPX_ORDINALS(FAKE_EXPORT)
#undef FAKE_EXPORT

#define FAKE_ENTRY(ordinal, name, params, args)                                                              \
    TpxOrdinalEntry{ordinal, #name, reinterpret_cast<TpxProc>(fake_##name)},
const std::array kTable{TPX_ORDINALS(FAKE_ENTRY)};
#undef FAKE_ENTRY

} // namespace

extern "C" TOLPIX_API const TpxOrdinalEntry* TpxOrdinalTable(int* count) {
    if (count) *count = static_cast<int>(kTable.size());
    return kTable.data();
}

extern "C" TOLPIX_API TpxProc TpxGetProcByOrdinal(int ordinal) {
    if (ordinal < 1 || ordinal > static_cast<int>(kTable.size())) return nullptr;
    return kTable[static_cast<std::size_t>(ordinal - 1)].proc;
}

extern "C" TOLPIX_API ProbeCall TpxProbeLastCall() {
    return last;
}
