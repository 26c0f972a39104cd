// Readings of hand-computed paths through the modules and their self-test adapters, and the
// effect of each fault kind.
#include <functional>

#include "bench_fixture.h"

namespace {

// KM-247-2-x8: 2-pole, 0.1 ohm per closed relay, 100 ohm isolation-path resistors on the Y bus
// (row y to row 8), identification resistor 230 kOhm across the DMM terminals.
constexpr double kId247 = 230000.0;

TEST_F(BenchFixture, KoraPathsOnDaughterCardOne) {
    load(one_module("KM-247-2-x8", R"(, "daughter_cards": 3)"));
    EXPECT_NEAR(reading(), kId247, 1e-6); // idle: only the identification resistor
    xp(1, 1, 1), xp(1, 2, 1);             // #1/#2: columns 1 and 2 on row 1
    EXPECT_NEAR(reading(), par(0.2, kId247), 1e-9);
    xp(1, 2, 0), xp(2, 2, 1); // DMM routed onto rows 1 and 2 (both isolation relays auto-closed)
    const double route = 0.1 + 0.1 + 100 + 100 + 0.1 + 0.1;
    EXPECT_NEAR(reading(), par(route, kId247), 1e-9);
    xp(1, 5, 1), xp(2, 5, 1); // #9: column 5 joins rows 1 and 2 beside the bus path
    EXPECT_NEAR(reading(), par(0.2 + par(0.2, 200.2), kId247), 1e-9);
    xp(1, 5, 0); // #10: the route alone, above twice the isolation limit
    EXPECT_NEAR(reading(), par(route, kId247), 1e-9);
}

TEST_F(BenchFixture, KoraIsolationPathAndFurtherCards) {
    load(one_module("KM-247-2-x8", R"(, "daughter_cards": 3)"));
    xp(3, 1, 1), xp(8, 2, 1); // row 3 against the reference row 8
    const double window = 0.1 + 0.1 + 100 + 0.1 + 0.1;
    EXPECT_NEAR(reading(), par(window, kId247), 1e-9);
    xp(3, 23, 1), xp(8, 23, 1); // DC2 column 1 joins the rows beside the bus resistor: eight contacts
    EXPECT_NEAR(reading(), par(0.4 + par(0.4, 100.0), kId247), 1e-9);
    iso(2, 3, QVSW_ACTION_OPEN); // DC2's isolation relay of row 3 opened: the bus path remains
    EXPECT_NEAR(reading(), par(window, kId247), 1e-9);
    iso(1, 8, QVSW_ACTION_OPEN); // DC1's reference isolation relay opened: open
    EXPECT_NEAR(reading(), kId247, 1e-6);
}

TEST_F(BenchFixture, AdapterOnAnotherCardSeesNoBusResistors) {
    load(one_module("KM-247-2-x8", R"(, "daughter_cards": 3)"));
    xp(1, 45, 1), xp(2, 46, 1); // DC3 columns 1 and 2: the adapter sits on DC3
    EXPECT_NEAR(reading(), kId247, 1e-6);
    xp(1, 50, 1), xp(2, 50, 1);
    EXPECT_NEAR(reading(), par(0.4, kId247), 1e-9);
}

TEST_F(BenchFixture, MatrixBanksMultiplexerUncommittedFormC) {
    load(one_module("KM-777-1-x4")); // dual 12x4, 1 pole, 760 kOhm
    xp(2, 1, 1, 2), xp(2, 2, 1, 2);
    EXPECT_NEAR(reading(), par(0.1, 760000.0), 1e-9);

    load(one_module("KM-621-1-10/8/2")); // banks alternate 100 and 47 ohm per channel
    ch(2, 3, 1);
    EXPECT_NEAR(reading(), par(47.1, 630000.0), 1e-9);
    ch(1, 3, 1);
    EXPECT_NEAR(reading(), par(100.1, 630000.0), 1e-9);

    load(one_module("KM-241-2")); // 100 ohm per contact
    ch(1, 7, 1);
    EXPECT_NEAR(reading(), par(100.05, 300000.0), 1e-9);

    load(one_module("KM-918-1")); // 32 resting contacts of 200 ohm in parallel
    EXPECT_NEAR(reading(), par(200.05 / 32, 500000.0), 1e-9);
    ch(1, 5, 1); // energised: the changeover contact shorts the terminals
    EXPECT_NEAR(reading(), par(par(0.05, 200.05 / 31), 500000.0), 1e-9);
    qvbench::set_adapter_attached("PXI1::5::INSTR", false);
    EXPECT_DOUBLE_EQ(reading(), 500000.0);
}

TEST_F(BenchFixture, TributaryAndResistorCard) {
    load(one_module("KM-379-1")); // 16 channels, offset 5 ohm
    EXPECT_NEAR(reading(), 6 * 16 * 0.15 + 66 + 68 + 5, 1e-9);
    ch(1, 1, 1), ch(2, 1, 1), ch(3, 1, 1); // TTEST#2 of group 1 after sub-unit 3
    EXPECT_NEAR(reading(), ((16 - 1) * 6 + 12) * 0.15 + 68 + 5, 1e-9);
    ch(5, 9, 1); // a state no test produces reads open
    EXPECT_EQ(reading(), qvbench::kOpen);

    load(one_module("KM-958-3")); // routing sub-unit 8
    ASSERT_EQ(qvsw_resSetResistance(h, 2, 0, 120.0), 0);
    EXPECT_EQ(reading(), qvbench::kOpen);
    ch(8, 4, 1);
    EXPECT_NEAR(reading(), 120.001, 1e-9);
}

// A path and another path, each a sequence of driver calls from a cleared module.
struct FaultCase {
    const char* model;
    const char* fault;
    std::function<void(int)> path, other;
};

void close_xp(int h, int r, int c) {
    qvsw_setCrosspointState(h, 1, r, c, 1);
}

std::vector<FaultCase> fault_cases() {
    auto crosspoint_pair = [](int h) { close_xp(h, 1, 1), close_xp(h, 1, 2); };
    auto other_pair = [](int h) { close_xp(h, 4, 1), close_xp(h, 4, 2); };
    auto iso_path = [](int h) { close_xp(h, 3, 1), close_xp(h, 8, 2); };
    auto iso_opened = [](int h) {
        close_xp(h, 3, 1), close_xp(h, 8, 2);
        int s = 0;
        qvsw_operateSwitch(h, 1, QVSW_SWITCH_ISOLATION, 1, 3, 1, QVSW_ACTION_OPEN, &s);
    };
    auto other_iso = [](int h) { close_xp(h, 5, 1), close_xp(h, 8, 2); };
    auto welded_col5 = [](int h) { close_xp(h, 1, 1), close_xp(h, 2, 2), close_xp(h, 2, 5); };
    auto channel = [](int n) { return [n](int h) { qvsw_setChannelState(h, 1, n, 1); }; };
    const char* kora = "KM-247-2-x8";
    return {
        {kora, R"({"kind": "welded", "subunit": 1, "row": 1, "column": 5})", welded_col5, iso_path},
        {kora, R"({"kind": "open", "subunit": 1, "row": 1, "column": 2})", crosspoint_pair, other_pair},
        {kora, R"({"kind": "high", "ohms": 5, "subunit": 1, "row": 1, "column": 2})", crosspoint_pair,
         other_pair},
        {kora, R"({"kind": "welded", "daughter_card": 1, "row": 3})", iso_opened, other_iso},
        {kora, R"({"kind": "open", "daughter_card": 1, "row": 3})", iso_path, other_iso},
        {kora, R"({"kind": "high", "ohms": 3, "daughter_card": 1, "row": 3})", iso_path, other_iso},
        {"KM-101-1", R"({"kind": "open", "subunit": 1, "channel": 3})", channel(3), channel(5)},
        {"KM-101-1", R"({"kind": "high", "ohms": 4, "subunit": 1, "channel": 3})", channel(3), channel(5)},
        {"KM-241-2", R"({"kind": "open", "subunit": 1, "channel": 4})", channel(4), channel(6)},
        {"KM-918-1", R"({"kind": "open", "subunit": 1, "channel": 2})", channel(2), channel(3)},
        {"KM-918-1", R"({"kind": "high", "ohms": 2, "subunit": 1, "channel": 2})", channel(2), channel(3)},
        {"KM-398-1-M-x8", R"({"kind": "open", "daughter_card": 1, "row": 11})",
         [](int h) {
             close_xp(h, 3, 1), close_xp(h, 8, 2), qvsw_setChannelState(h, 3, 3, 1),
                 qvsw_setChannelState(h, 3, 8, 1);
         },
         [](int h) {
             close_xp(h, 4, 1), close_xp(h, 8, 2), qvsw_setChannelState(h, 3, 4, 1),
                 qvsw_setChannelState(h, 3, 8, 1);
         }},
    };
}

TEST_F(BenchFixture, EachFaultChangesItsPathAndNoOther) {
    for (const auto& c : fault_cases()) {
        SCOPED_TRACE(std::string(c.model) + " " + c.fault);
        auto measure = [&](const std::string& faults, const std::function<void(int)>& ops) {
            load(one_module(c.model, R"(, "faults": [)" + faults + "]"));
            ops(h);
            return reading();
        };
        double healthy = measure("", c.path), faulty = measure(c.fault, c.path);
        EXPECT_GT(std::abs(faulty - healthy), 0.5) << healthy << " vs " << faulty;
        EXPECT_DOUBLE_EQ(measure("", c.other), measure(c.fault, c.other));
    }
}

TEST_F(BenchFixture, WeldedMultiplexerChannelShowsAtIdleOfItsBankOnly) {
    load(one_module("KM-621-1-10/8/2", R"(, "faults": [{"kind": "welded", "subunit": 3, "channel": 2}])"));
    qvsw_clearSub(h, 3);
    EXPECT_NEAR(reading(), par(100.1, 630000.0), 1e-9);
    qvsw_clearSub(h, 4);
    EXPECT_NEAR(reading(), 630000.0, 1e-6);
}

} // namespace
