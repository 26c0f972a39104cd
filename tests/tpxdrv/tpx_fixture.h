// tolpix sessions through tolwrap on the card model: TPXNN cards on the virtual PCI bus, virtual
// time and calendar, a calibration directory of the test's own, message boxes recorded.
#pragma once

#include "counting_card.h"
#include "tolpix/tolpix_table.h"
#include "tolwrap/tolwrap.h"
#include "tpx_card.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TpxDmm {
    std::shared_ptr<tvxsim::TvxCard> card;
    std::shared_ptr<tpxsim::TpxMcuState> mcu;
    std::shared_ptr<tvxsim::CountingCard> counter;
};

class TpxSession : public ::testing::Test {
protected:
    static constexpr std::uint16_t kCardId = 4400;
    static constexpr const char* kCalFile = "C:\\vxcacal.dat";

    void SetUp() override;
    void TearDown() override;

    // Attaches a card (DMM numbers follow the order) and, unless `calType` is 0, writes its
    // record into the calibration file with that type and date.
    TpxDmm addCard(int type = 830, std::uint16_t id = kCardId, int calType = -1,
                   const std::string& calDate = "01/02/2024");
    void writeCalFile(const std::string& text) const;
    std::filesystem::path calPath() const { return dir_ / "vxcacal.dat"; }

    // Titles of the boxes shown since the last call.
    static std::vector<std::string> takeBoxes();

private:
    std::filesystem::path dir_;
};
