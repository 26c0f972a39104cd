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
    const std::string other = "card_id 17 type 830 calibration_date 01/02/2024\nad\n0 0"; // no line end
    std::ofstream(file, std::ios::binary) << other;
    ASSERT_TRUE(tpxsim::supplyCalRecord(file, card, error)) << error;
    const std::string record = tpxsim::tpxCalRecord(4400, 830, "01/02/2024");
    EXPECT_EQ(contents(), other + "\n" + record + "\n");
    ASSERT_TRUE(tpxsim::supplyCalRecord(file, card, error)) << error;
    EXPECT_EQ(contents(), other + "\n" + record + "\n") << "a file holding the card's record keeps it";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
}

TEST_F(CalFileSupply, AFileThatCannotBeReadIsNamedAndLeftAsItIs) {
    const std::string other = "card_id 17 type 830 calibration_date 01/02/2024\n";
    std::ofstream(file, std::ios::binary) << other;
    tolcore::setCalReadFault(EIO);
    EXPECT_FALSE(tpxsim::supplyCalRecord(file, card, error));
    tolcore::setCalReadFault(0);
    EXPECT_EQ(error, "cannot read the calibration file " + file + "; it is left as it is");
    EXPECT_EQ(contents(), other);

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(tpxsim::supplyCalRecord(file, card, error));
    EXPECT_EQ(error, "cannot read the calibration file " + file + "; it is left as it is");
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

} // namespace
