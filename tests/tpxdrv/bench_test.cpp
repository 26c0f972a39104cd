// The bench's TPXNN cards: the family's entries of the "dmms" list and where each is wired.
#include "tpx_bench.h"

#include <gtest/gtest.h>

// Only family B and TPXNN entries become cards, yet dmmIndex counts every entry of the list, so
// they get 2 and 3; a hex card_id string is accepted, and the fault names set a line-error mask
// and an MCU flag.
TEST(TpxBench, CardsKeepTheirPlaceInTheWholeDmmList) {
    std::vector<tpxsim::BenchCard> cards;
    std::string error;
    ASSERT_TRUE(tpxsim::readBenchText(R"({"dmms": [{"family": "A"}, {"kind": "bench"},
        {"family": "B", "card_id": "0x1130", "type": 820, "faults": ["line_parity", "refuse_quick"]},
        {"family": "TPXNN", "card_id": 4401, "cal_file": false}]})",
                                      cards, error))
        << error;
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].dmmIndex, 2);
    EXPECT_EQ(cards[0].config.cardId, 0x1130);
    EXPECT_EQ(cards[0].config.type, 820);
    EXPECT_EQ(cards[0].faults.lineErrors, 0x04);
    EXPECT_TRUE(cards[0].mcuFaults.refuseQuick);
    EXPECT_EQ(cards[1].dmmIndex, 3);
    // "cal_file": false clears supplyCalFile; an entry without "input" reads as CardInput::None.
    EXPECT_FALSE(cards[1].supplyCalFile);
    EXPECT_EQ(cards[0].input.kind, tvxsim::CardInput::None);
    // The same vector is reused, and cards[0] is expected to be this new entry.
    ASSERT_TRUE(tpxsim::readBenchText(
        R"({"dmms": [{"family": "B", "input": {"ac_volts": 2.5, "frequency": 50}}]})", cards, error))
        << error;
    EXPECT_EQ(cards[0].input.kind, tvxsim::CardInput::AcVolts);
    EXPECT_DOUBLE_EQ(cards[0].input.frequency, 50);
}

// Every case must fail, and the error must contain the reason; entries count from 1, so the bare 3
// is entry 2.
TEST(TpxBench, BadEntriesAreRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    for (const auto& c : {Case{R"({"dmms": [{"family": "B"}, 3]})", "dmms entry 2 is not an object"},
                          Case{R"({"dmms": [{"family": "B", "type": 840}]})", "type"},
                          Case{R"({"dmms": [{"family": "B", "card_id": "0x1g"}]})", "card_id"},
                          Case{R"({"dmms": [{"family": "B", "faults": ["wrong_echo"]}]})", "wrong_echo"},
                          Case{R"({"dmms": [{"family": "B", "input": {"volts": 1.5}}]})",
                               R"(dmms entry 1: "input" has an unknown key "volts")"},
                          Case{R"({"dmms": [{"family": "B", "input": {"resistance": 1, "current": 2}}]})",
                               "not exactly one quantity"},
                          Case{R"({"dmms": "B"})", "not a list"}, Case{R"([])", "not a JSON object"}}) {
        std::vector<tpxsim::BenchCard> cards;
        std::string error;
        EXPECT_FALSE(tpxsim::readBenchText(c.json, cards, error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
