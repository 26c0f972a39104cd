/*
 * Runs each test in a fresh virtual setting. SetUp turns on virtual time on a fixed calendar day,
 * empties the virtual PCI bus, makes a calibration directory named after the test, points
 * QVRLX_CAL_DIR at it and routes message boxes to recordBox. addCard builds a card model, wraps it
 * in a CountingCard before attaching it, and can write its calibration record. takeBoxes hands the
 * recorded titles to the test. TearDown terminates every slot, clears the bus and removes the
 * directory.
 */
#include "tpx_fixture.h"

#include "tpx_bench.h"

#include <cstdlib>
#include <fstream>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>

namespace {

// Titles gathered by recordBox since SetUp or the last takeBoxes. The vector is shared by every
// test in the process, so SetUp empties it.
std::vector<std::string> boxes;

void recordBox(int, const char* title, const char*) {
    boxes.emplace_back(title);
}

} // namespace

void TpxSession::SetUp() {
    qvclock::UseVirtualTime(true);
    qvclock::SetVirtualCalendar(2024, 1, 10);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tpxdrv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("QVRLX_CAL_DIR", dir_.c_str(), 1);
    TpxSetMessageBoxHook(recordBox);
    boxes.clear();
}

void TpxSession::TearDown() {
    for (int n = 0; n < TPX_MAX_DMMS; ++n)
        _twDMMTerminate(n);
    qvpci::ClearVirtualBus();
    TpxSetMessageBoxHook(nullptr);
    std::filesystem::remove_all(dir_);
}

TpxDmm TpxSession::addCard(int type, std::uint16_t id, int calType, const std::string& calDate) {
    TpxDmm d;
    tpxsim::TpxCardConfig config;
    config.type = type;
    config.cardId = id;
    d.card = tpxsim::makeTpxCard(config, d.mcu);
    d.counter = std::make_shared<tvxsim::CountingCard>(d.card);
    qvpci::AttachVirtualCard(d.counter);
    if (calType != 0) {
        tpxsim::BenchCard bench;
        bench.config = config;
        bench.calType = calType < 0 ? type : calType;
        bench.calDate = calDate;
        std::string error;
        EXPECT_TRUE(tpxsim::supplyCalRecord(calPath().string(), bench, error)) << error;
    }
    return d;
}

void TpxSession::writeCalFile(const std::string& text) const {
    std::ofstream(calPath(), std::ios::binary) << text;
}

// The vector is moved out and then cleared, so the next call starts from an empty list whatever
// the moved-from state holds.
std::vector<std::string> TpxSession::takeBoxes() {
    auto b = std::move(boxes);
    boxes.clear();
    return b;
}
