// DMM sessions on the virtual bench: TVX8xx card models on the virtual PCI bus, virtual time and
// calendar, a calibration directory of the test's own, message boxes recorded instead of shown.
#pragma once

#include "tolvex/tolvex.h"
#include "tvx_card.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Session : public ::testing::Test {
protected:
    static constexpr std::uint16_t kCardId = 0x1234; // 4660
    static constexpr const char* kCalFile = "C:\\tvxcal.dat";

    void SetUp() override;
    void TearDown() override;

    // Attaches a card whose store holds `store` (empty: erased); DMM numbers follow the order.
    std::shared_ptr<tvxsim::TvxCard> addCard(int type = 880, const std::string& store = "",
                                             std::uint16_t id = kCardId);
    // The store's text up to its terminator.
    static std::string storeText(tvxsim::TvxCard& card);

    std::filesystem::path calPath(const std::string& name = "tvxcal.dat") const { return dir_ / name; }
    std::string readFile(const std::string& name = "tvxcal.dat") const;
    void writeFile(const std::string& text, const std::string& name = "tvxcal.dat") const;

    // Titles of the boxes shown since the last call.
    static std::vector<std::string> takeBoxes();

private:
    std::filesystem::path dir_;
};
