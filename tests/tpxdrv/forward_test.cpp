// Every tolwrap export at ordinal N reaches the tolpix export at ordinal N with its arguments
// unchanged and returns its result unchanged (tolwrap built against a recording tolpix).
#include "probe.h"
#include "tolwrap/tolwrap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <dlfcn.h>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// Argument i of a probe call at ordinal n: distinct per ordinal and position.
template <class T> T probeArg(int n, int i) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<std::uintptr_t>(0x10000 * n + 0x100 * (i + 1)));
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(n + 0.25 * (i + 1));
    else
        return static_cast<T>(1000 * n + i - 3);
}

template <class... A, std::size_t... I>
void callAndCheck(int (*f)(A...), int ordinal, std::index_sequence<I...>) {
    const int result = f(probeArg<A>(ordinal, static_cast<int>(I))...);
    EXPECT_EQ(result, probeResult(ordinal));
    const ProbeCall call = TpxProbeLastCall();
    EXPECT_EQ(call.ordinal, ordinal);
    ASSERT_EQ(call.argc, static_cast<int>(sizeof...(A)));
    const std::uint64_t expected[] = {probeBits(probeArg<A>(ordinal, static_cast<int>(I)))...};
    for (std::size_t i = 0; i < sizeof...(A); ++i)
        EXPECT_EQ(call.args[i], expected[i]) << "argument " << i;
}

template <class... A> void check(int (*f)(A...), int ordinal) {
    SCOPED_TRACE("ordinal " + std::to_string(ordinal));
    callAndCheck(f, ordinal, std::index_sequence_for<A...>{});
}

} // namespace

TEST(TolwrapForwarding, EachOrdinalReachesTheSameOrdinalWithItsArguments) {
#define CHECK_FORWARD(ordinal, name, params, args) check(&_tw##name, ordinal);
    TPX_ORDINALS_PREFIXED(CHECK_FORWARD)
#undef CHECK_FORWARD
    // The last three keep the rule, so they land where their ordinal says, not their name.
    check(&_twDMMSetACCapsDelay, 95);
    check(&_twDMMSetOffsetOhms, 96);
    check(&SetTotalizerDivider, 97);
}

TEST(TolwrapForwarding, OrdinalTableNamesTheExports) {
    int count = 0;
    const TwOrdinalEntry* table = TwOrdinalTable(&count);
    ASSERT_EQ(count, 97);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(table[i].ordinal, i + 1);
        EXPECT_EQ(TwGetProcByOrdinal(i + 1), table[i].proc);
        EXPECT_EQ(reinterpret_cast<TwProc>(dlsym(RTLD_DEFAULT, table[i].name)), table[i].proc)
            << table[i].name;
    }
    EXPECT_EQ(TwGetProcByOrdinal(0), nullptr);
    EXPECT_EQ(TwGetProcByOrdinal(98), nullptr);
    EXPECT_STREQ(table[94].name, "_twDMMSetACCapsDelay");
    EXPECT_STREQ(table[96].name, "SetTotalizerDivider");
}
