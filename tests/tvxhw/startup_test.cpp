// The start-up sequence against healthy and faulty cards.
#include "fixture.h"
#include <ostream>

#include "core/mcu.h"
#include "core/startup.h"

using namespace tolcore;

TEST_F(CardBench, StartupOfAHealthyTvx880) {
    auto card = openOne(880);
    ASSERT_EQ(startupSequence(0), 0);
    const Card& k = *openCardAt(0);
    const auto& m = card->mcu();
    EXPECT_TRUE(k.fastAvailable);
    EXPECT_FALSE(k.fastMode);
    EXPECT_EQ(k.guardVersion, 0x15);
    EXPECT_EQ(card->divisor(), 2);
    EXPECT_EQ(card->lcr(), 7);
    EXPECT_EQ(card->mcr() & (kMcrGuardLoop | kMcrLoopback), 0);
    EXPECT_EQ(m.configWord, 0x480990u);
    EXPECT_EQ(m.counterRange, '4');
    EXPECT_FALSE(m.internalSource);
    EXPECT_FALSE(m.dcSource);
    EXPECT_EQ(m.sourceLevel, 0);
    EXPECT_EQ(seen(*card, 'l'), 1);
    // About 0.1 + 0.05 + 0.1 + 0.5 s of pauses plus the exchanges.
    EXPECT_LT(elapsed(), 1.0);
}

TEST_F(CardBench, StartupWithoutFastChannelBelowTvx880) {
    auto card = openOne(860);
    ASSERT_EQ(startupSequence(0), 0);
    EXPECT_FALSE(openCardAt(0)->fastAvailable);
    EXPECT_EQ(seen(*card, 'l'), 0);
    EXPECT_EQ(seen(*card, 'D'), 0);
    EXPECT_EQ(seen(*card, 'L'), 1);
}

struct FaultCase {
    const char* name;
    void (*inject)(tvxsim::TvxFaults&);
    int expected;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupFaults : public CardBench, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StartupFaults, EndsWithItsCode) {
    auto card = openOne(880);
    GetParam().inject(card->faults);
    EXPECT_EQ(startupSequence(0), GetParam().expected);
    // Whatever failed, no wait went past its bound and the guard loop is open again.
    EXPECT_LT(elapsed(), 8.0);
    EXPECT_EQ(card->mcr() & kMcrGuardLoop, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, StartupFaults,
    ::testing::Values(FaultCase{"WrongPingByte", [](tvxsim::TvxFaults& f) { f.wrongPing = true; }, -15},
                      FaultCase{"WrongGuardEcho", [](tvxsim::TvxFaults& f) { f.wrongEcho = true; }, -14},
                      // No answer to the ping, after the loop tests proved the link, is a failed MCU.
                      FaultCase{"SilentMcu", [](tvxsim::TvxFaults& f) { f.silentMcu = true; }, -15},
                      FaultCase{"TooSlowMcu", [](tvxsim::TvxFaults& f) { f.slowAnswerSeconds = 6.0; }, -15},
                      FaultCase{"GarbageAnswers", [](tvxsim::TvxFaults& f) { f.garbage = true; }, -15},
                      FaultCase{"DeadFastChannel", [](tvxsim::TvxFaults& f) { f.deadFastChannel = true; },
                                -25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardBench, DeadScratchStopsBeforeAnyMcuTraffic) {
    auto card = openOne();
    card->faults.deadScratch = true;
    EXPECT_EQ(startupSequence(0), -4);
    EXPECT_EQ(card->bytesToMcu(), 0u);
    EXPECT_TRUE(card->mcu().log.empty());
}

TEST_F(CardBench, SlowButInTimeMcuStillStarts) {
    auto card = openOne();
    card->faults.slowAnswerSeconds = 3.0; // below the 5.8 s receive bound
    EXPECT_EQ(startupSequence(0), 0);
}

TEST_F(CardBench, SilentMcuTimesOutAtTheReceiveBound) {
    auto card = startOne();
    card->faults.silentMcu = true;
    mark();
    EXPECT_EQ(mcuPing(0), -15);  // no answer is a wrong answer, found at the receive bound
    EXPECT_GE(elapsed(), 5.799); // the tick count counts whole milliseconds
    EXPECT_LT(elapsed(), 5.9);
}

TEST_F(CardBench, QuickStartup) {
    auto card = openOne(870);
    EXPECT_EQ(quickStartup(0), 0);
    EXPECT_EQ(seen(*card, 0x03), 1);
    EXPECT_EQ(openCardAt(0)->dmmType, 870);
}
