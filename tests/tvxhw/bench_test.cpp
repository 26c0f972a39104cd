// The bench's DMM cards: the "dmms" list of a bench file and the demo bench.
#include "fixture.h"

#include "bench.h"
#include "core/startup.h"

#include <cstdlib>
#include <fstream>
#include <qvpci/virtual_bus.h>

namespace {

// The file is written under gtest's temp directory, and an existing file of the same name is
// truncated. The temporary stream closes at the end of the statement, so the file is complete
// before it is read.
std::string writeBench(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST_F(CardBench, BenchFileListsTheFamilysCardsInOrder) {
    // The "B" entry is skipped and the other two keep their order. The hex string "0x1204" is
    // parsed as a number. "calibrated" yields EEPROM data of more than 200 bytes ending in a zero
    // byte, while an empty string gives none. 20 ms becomes 0.02 s.
    std::string path = writeBench("tvxhw_bench.json", R"({"modules": [], "dmms": [
        {"family": "B", "card_id": 1},
        {"family": "A", "card_id": 4660, "type": 880, "hw_word": "0x1204", "eeprom": "calibrated"},
        {"family": "tvx", "card_id": 7, "type": 860, "eeprom": "", "faults": ["silent_mcu"], "slow_answer_ms": 20}]})");
    std::vector<tvxsim::BenchCard> cards;
    std::string error;
    ASSERT_TRUE(tvxsim::readBenchCards(path, cards, error)) << error;
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].config.cardId, 4660);
    EXPECT_EQ(cards[0].config.hwWord, 0x1204u);
    EXPECT_GT(cards[0].config.eeprom.size(), 200u);
    EXPECT_EQ(cards[0].config.eeprom.back(), 0);
    EXPECT_EQ(cards[1].config.type, 860);
    EXPECT_TRUE(cards[1].config.eeprom.empty());
    EXPECT_TRUE(cards[1].faults.silentMcu);
    EXPECT_DOUBLE_EQ(cards[1].faults.slowAnswerSeconds, 0.02);
}

TEST_F(CardBench, BadBenchEntriesAreRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each bad document must be refused, with an error text that contains the offending key, value
    // or shape.
    for (auto c :
         {Case{R"({"dmms": {}})", "not a list"}, Case{R"({"dmms": [{"family": "A", "type": 999}]})", "type"},
          Case{R"({"dmms": [{"family": "A", "card_id": 70000}]})", "card_id"},
          Case{R"({"dmms": [{"family": "A", "card_id": "12x"}]})", "card_id"},
          Case{R"({"dmms": [{"family": "A", "faults": ["melted"]}]})", "melted"},
          Case{R"({"dmms": [{"family": "A", "eeprom_file": "missing.txt"}]})", "missing.txt"},
          Case{R"({"dmms": [3]})", "not an object"}, Case{R"({"dmms": [)", "not a JSON object"}}) {
        std::vector<tvxsim::BenchCard> cards;
        std::string error;
        EXPECT_FALSE(tvxsim::readBenchCards(writeBench("tvxhw_bad.json", c.json), cards, error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::vector<tvxsim::BenchCard> cards;
    std::string error;
    // A file that cannot be opened is also refused; its error text is not checked.
    EXPECT_FALSE(tvxsim::readBenchCards("/nonexistent/bench.json", cards, error));
}

TEST_F(CardBench, DemoBenchIsOneTvx880ThatStarts) {
    std::string error;
    // populateBench returns the number of cards it added, and the demo adds exactly one, a type
    // 880 that opens and completes the startup sequence.
    ASSERT_EQ(tvxsim::populateBench("demo", error), 1) << error;
    ASSERT_EQ(tolcore::openCard(0), 0);
    EXPECT_EQ(tolcore::openCardAt(0)->dmmType, 880);
    EXPECT_EQ(tolcore::startupSequence(0), 0);
}

TEST(BenchPlugin, QvrlxBenchPutsTheCardsOnTheBus) {
    // A program that knows nothing of the bench finds its cards through the PCI layer.
    qvclock::UseVirtualTime(true);
    qvpci::ClearVirtualBus();
    qvpci::UseVirtualBus(false);
    setenv("QVRLX_BENCH", "demo", 1);
    EXPECT_EQ(tolcore::countCards(), 1);
    // The variable is removed and the virtual bus restored and emptied, so that later tests start
    // from an empty bench.
    unsetenv("QVRLX_BENCH");
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
}
