// The bench's part of a TPXNN card's delivery: its record in the calibration file, added to the
// other cards' records without harming them.
#include "core/calio.h"
#include "tpx_bench.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each test works in a directory named after itself, holding vxcacal.dat and a family B card 4400,
// type 830.
class CalFileSupply : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("tpx_supply_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = (dir / "vxcacal.dat").string();
        card.config.cardId = 4400;
        card.config.type = 830;
        card.calDate = "01/02/2024";
    }
    void TearDown() override {
        // Resets the injected read fault even when a test stops early, so it cannot reach the next
        // test.
        tolcore::setCalReadFault(0);
        std::filesystem::remove_all(dir);
    }
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;
    std::string file;
    tpxsim::BenchCard card;
    std::string error;
};

TEST_F(CalFileSupply, RecordGoesOnALineOfItsOwnAndOnlyOnce) {
    // The other record lacks a final newline; the expected contents show the supply adding one
    // before its own record.
    const std::string other = "card_id 17 type 830 calibration_date 01/02/2024\nad\n0 0"; // no line end
    std::ofstream(file, std::ios::binary) << other;
    ASSERT_TRUE(tpxsim::supplyCalRecord(file, card, error)) << error;
    const std::string record = tpxsim::tpxCalRecord(4400, 830, "01/02/2024");
    EXPECT_EQ(contents(), other + "\n" + record + "\n");
    ASSERT_TRUE(tpxsim::supplyCalRecord(file, card, error)) << error;
    EXPECT_EQ(contents(), other + "\n" + record + "\n") << "a file holding the card's record keeps it";
    // One directory entry means only vxcacal.dat remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
}

TEST_F(CalFileSupply, AFileThatCannotBeReadIsNamedAndLeftAsItIs) {
    const std::string other = "card_id 17 type 830 calibration_date 01/02/2024\n";
    std::ofstream(file, std::ios::binary) << other;
    // An injected EIO makes the read fail; the fault is cleared before the file is inspected.
    tolcore::setCalReadFault(EIO);
    EXPECT_FALSE(tpxsim::supplyCalRecord(file, card, error));
    tolcore::setCalReadFault(0);
    EXPECT_EQ(error, "cannot read the calibration file " + file + "; it is left as it is");
    EXPECT_EQ(contents(), other);

    // A directory in the file's place gives the same refusal and is left in place.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(tpxsim::supplyCalRecord(file, card, error));
    EXPECT_EQ(error, "cannot read the calibration file " + file + "; it is left as it is");
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// The record earlier benches wrote (one value per inductor line), and the same record in pairs.
std::string benchRecord(int cardId, const std::string& inductors) {
    // Keeps a current record up to its "inductors" header and puts the given inductor lines after
    // it.
    std::string r = tpxsim::tpxCalRecord(cardId, 830, "01/02/2024");
    return r.substr(0, r.find("inductors\n")) + "inductors\n" + inductors;
}
// Six single values, one per range, then the reference constant; kUpgraded writes each range line
// as "0 value" and leaves the constant alone.
const std::string kLegacy = "1.0001\n1.0002\n1.0003\n1.0004\n1.0005\n1.0006\n0.001\n";
const std::string kUpgraded = "0 1.0001\n0 1.0002\n0 1.0003\n0 1.0004\n0 1.0005\n0 1.0006\n0.001\n";
// Card 17's short record, ending in a blank line.
const std::string kOther = "card_id 17 type 830 calibration_date 01/02/2024\nad\n0 0\n\n";

struct LegacyCase {
    const char* name;
    std::string before; // the file as found
    std::string after;  // the file once the bench supplied card 4400
    bool announced;     // the bench says it upgraded its record
};

void PrintTo(const LegacyCase& c, std::ostream* os) {
    *os << c.name;
}

class LegacyRecord : public CalFileSupply, public ::testing::WithParamInterface<LegacyCase> {};

// Each case supplies twice: the second call must leave the file as the first left it and print
// nothing.
TEST_P(LegacyRecord, OnlyTheBenchsOwnLegacyInductorLinesBecomePairs) {
    const LegacyCase& c = GetParam();
    std::ofstream(file, std::ios::binary) << c.before;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(tpxsim::supplyCalRecord(file, card, error)) << error;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(contents(), c.after);
    EXPECT_EQ(said.find("upgraded its own calibration record of card 4400") != std::string::npos, c.announced)
        << said;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(tpxsim::supplyCalRecord(file, card, error)) << error;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "said once";
    EXPECT_EQ(contents(), c.after);
}

// Card 4400's legacy record comes before card 18's, and only 4400's is expected to change.
const std::string kLegacyFile = kOther + benchRecord(4400, kLegacy) + "\n" + benchRecord(18, kLegacy);

INSTANTIATE_TEST_SUITE_P(
    CalFileSupply, LegacyRecord,
    ::testing::Values(
        LegacyCase{"LegacyBenchRecordUpgraded", kLegacyFile,
                   kOther + benchRecord(4400, kUpgraded) + "\n" + benchRecord(18, kLegacy), true},
        LegacyCase{"LegacyRecordWithCrLfLinesUpgraded",
                   benchRecord(4400, "1.0001\r\n1.0002\r\n1\r\n1\r\n1\r\n1\r\n0.001\r\n"),
                   benchRecord(4400, "0 1.0001\r\n0 1.0002\r\n0 1\r\n0 1\r\n0 1\r\n0 1\r\n0.001\r\n"), true},
        LegacyCase{"CurrentRecordKept", kOther + benchRecord(4400, kUpgraded),
                   kOther + benchRecord(4400, kUpgraded), false},
        LegacyCase{"TooFewInductorLinesLeftAlone", benchRecord(4400, "1.0\n1.0\n1.0\n1.0\n1.0\n0.001\n"),
                   benchRecord(4400, "1.0\n1.0\n1.0\n1.0\n1.0\n0.001\n"), false},
        LegacyCase{"OtherFaultInTheRecordLeftAlone",
                   [] {
                       // Swaps the 12-character "vdc\n0.0 1.0\n" for a line with text in place of
                       // a number, so the record has a second fault and is expected to stay as
                       // found.
                       std::string r = benchRecord(4400, kLegacy);
                       return r.replace(r.find("vdc\n0.0 1.0\n"), 12, "vdc\n0.0 x\n");
                   }(),
                   [] {
                       std::string r = benchRecord(4400, kLegacy);
                       return r.replace(r.find("vdc\n0.0 1.0\n"), 12, "vdc\n0.0 x\n");
                   }(),
                   false},
        LegacyCase{"OtherCardsLegacyRecordUntouched", kOther + benchRecord(18, kLegacy),
                   kOther + benchRecord(18, kLegacy) + tpxsim::tpxCalRecord(4400, 830, "01/02/2024") + "\n",
                   false}),
    [](const ::testing::TestParamInfo<LegacyCase>& info) { return std::string(info.param.name); });

} // namespace
