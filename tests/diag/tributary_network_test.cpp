// The 16-channel Tributary module's selection trees come from its relay-name table: channel 16 of
// sub-units 3 and 4 is the tree at rest and energises nothing, sub-unit 4 channel 15 only K97.
#include <algorithm>
#include <vector>

#include "diag/wiring.h"
#include "relay_fixture.h"

namespace {

using TributaryNetwork = RelayBench;

std::vector<int> driven_k(const Network& net, int sub, int channel) {
    RelayId place;
    place.bank = static_cast<std::int16_t>(sub);
    place.row = 1;
    place.column = static_cast<std::int16_t>(channel);
    std::vector<int> k;
    const auto it = net.drives.find(relay_key(place));
    if (it != net.drives.end())
        for (int i : it->second)
            k.push_back(net.relays[i].id.k);
    std::sort(k.begin(), k.end());
    return k;
}

TEST_F(TributaryNetwork, SixteenChannelTreesFollowTheRelayNameTable) {
    ASSERT_NO_FATAL_FAILURE(open("KM-379-1"));
    const Network net = network_under_test();
    ASSERT_EQ(net.family, ModuleFamily::Tributary);
    // Sub-units 1, 2 and 5: one entry per channel; 3 and 4: fifteen tree relays each.
    EXPECT_EQ(net.relays.size(), 3u * 16 + 2 * 15);
    EXPECT_TRUE(driven_k(net, 3, 16).empty());
    EXPECT_TRUE(driven_k(net, 4, 16).empty());
    EXPECT_EQ(driven_k(net, 4, 15), std::vector<int>{97});
    EXPECT_EQ(driven_k(net, 3, 1), (std::vector<int>{119, 123, 125, 126}));
    // Each tree relay sits on the channel whose path it ends, so the fault map finds it there.
    RelayId k97;
    k97.bank = 4, k97.row = 1, k97.column = 15;
    ASSERT_GE(net.find(k97), 0);
    EXPECT_EQ(net.relays[net.find(k97)].id.k, 97);
    // A pair of sub-unit 2 relays is one entry, named by its first K number.
    RelayId pair;
    pair.bank = 2, pair.row = 1, pair.column = 1;
    ASSERT_GE(net.find(pair), 0);
    EXPECT_EQ(net.relays[net.find(pair)].id.k, 3);
}

} // namespace
