// The fast guard-crossing channel, the diagnostics and the trigger routing.
#include "fixture.h"

#include "core/diag.h"
#include "core/fast.h"
#include "core/mcu.h"
#include "core/startup.h"

#include <qvpci/virtual_bus.h>

using namespace tolcore;

TEST_F(CardBench, FastModeDeliversWordsAndAnyCommandLeavesItFirst) {
    auto card = startOne();
    std::uint16_t next = 100;
    // The source hands out 100, 101 and so on, one per request. The first fastNextWord returns
    // 101, so one word is drawn before it.
    card->mcu().setFastSource([&next](tvxsim::TvxMcu&) { return next++; });
    ASSERT_EQ(fastEnter(0), 0);
    EXPECT_TRUE(openCardAt(0)->fastMode);
    EXPECT_EQ(fastNextWord(0), 101);
    EXPECT_EQ(fastNextWord(0), 102);
    // The log is cleared so that only this call's commands remain. Command 0x00, which leaves fast
    // mode, comes before ','. Afterwards both the host's flag and the card's flag are off.
    card->mcu().log.clear();
    EXPECT_EQ(mcuClearBuffer(0), 0);
    ASSERT_EQ(card->mcu().log.size(), 2u);
    EXPECT_EQ(card->mcu().log[0].command, 0x00);
    EXPECT_EQ(card->mcu().log[1].command, ',');
    EXPECT_FALSE(openCardAt(0)->fastMode);
    EXPECT_FALSE(card->mcu().fastMode());
}

TEST_F(CardBench, ShortApertureEntersWithTilde) {
    auto card = startOne();
    // Aperture code 30 makes fastEnter send '~' exactly once.
    openCardAt(0)->apertureCode = 30;
    ASSERT_EQ(fastEnter(0), 0);
    EXPECT_EQ(seen(*card, '~'), 1);
    EXPECT_EQ(fastLeave(0), 0);
}

TEST_F(CardBench, FastChannelUnavailableOrSilent) {
    auto card = startOne(860);
    // The 860 has no fast channel, so fastEnter fails with -25 and GrdXingTest with 119.
    EXPECT_EQ(fastEnter(0), -25);
    EXPECT_EQ(GrdXingTest(0, 3, 5), 119);

    releaseCard(0);
    // The slot is released, reset and the bus emptied so that an 880 can take index 0.
    resetCard(0);
    qvpci::ClearVirtualBus();
    auto tvx880 = startOne(880);
    tvx880->faults.deadFastChannel = true;
    EXPECT_EQ(fastSetup(0), -25);
    EXPECT_FALSE(openCardAt(0)->fastAvailable);
    EXPECT_EQ(seen(*tvx880, '0'), 1); // the set-up was abandoned
    // With a dead channel the set-up gives up after about one second of virtual time.
    EXPECT_GE(elapsed(), 0.999);
    EXPECT_LT(elapsed(), 1.1);
}

TEST_F(CardBench, LeavingFastModeUnacknowledged) {
    auto card = startOne();
    ASSERT_EQ(fastEnter(0), 0);
    // A replacement handler answers 0x00 with {0x91, 0x00}; fastLeave returns -12 but still clears
    // the host's fast-mode flag.
    card->mcu().registerCommand(0x00, 0, [](tvxsim::TvxMcu& m, auto) { m.reply({0x91, 0x00}); });
    EXPECT_EQ(fastLeave(0), -12);
    EXPECT_FALSE(openCardAt(0)->fastMode);
}

TEST_F(CardBench, GuardCrossingDiagnostics) {
    auto card = startOne();
    EXPECT_EQ(GrdXingTest(0, 0, 0), 0);
    EXPECT_EQ(GrdXingTest(0, 0, 4), 0);
    EXPECT_EQ(GrdXingTest(0, 3, 3), 0);
    EXPECT_EQ(GrdXingTest(0, 5, 5), 0);
    EXPECT_EQ(GrdXingTest(0, 2, 1), 0);
    EXPECT_EQ(GrdXingTest(0, 20, 2), 0);
    // A second argument of 6 or -1 is refused with 110. The guard loop bit is left clear
    // afterwards.
    EXPECT_EQ(GrdXingTest(0, 1, 6), 110);
    EXPECT_EQ(GrdXingTest(0, 1, -1), 110);
    EXPECT_EQ(card->mcr() & kMcrGuardLoop, 0);
    EXPECT_EQ(mcuPing(0), 0); // the link is usable afterwards

    card->faults.wrongEcho = true;
    // A wrong echo makes the test fail with -14, and a dead scratch register makes it fail with
    // -4.
    EXPECT_EQ(GrdXingTest(0, 0, 4), -14);
    card->faults.deadScratch = true;
    EXPECT_EQ(GrdXingTest(0, 0, 0), -4);
}

TEST_F(CardBench, FastEchoMismatchIsMinus2) {
    auto card = startOne();
    // A channel that answers the set-up but corrupts later echoes.
    card->mcu().registerCommand('l', 4, [](tvxsim::TvxMcu& m, std::span<const std::uint8_t> p) {
        // Two hex bytes of the payload form a 16-bit word. 0xAA55 is echoed unchanged, while any
        // other word has bit 8 flipped, so 0x1234 comes back as 0x1334.
        int w = tvxsim::TvxMcu::hexByte(p, 0) << 8 | tvxsim::TvxMcu::hexByte(p, 2);
        m.fastWord(static_cast<std::uint16_t>(w == 0xAA55 ? w : w ^ 0x0100));
    });
    EXPECT_EQ(GrdXingTest(0, 2, 5), -2);
}

TEST_F(CardBench, TriggerRoutingShiftsOutLineByte) {
    auto card = startOne(860);
    for (auto [in, out] : {std::pair{3, 5}, {0, 7}, {7, 0}, {0, 0}}) {
        EXPECT_EQ(setTriggerRouting(0, in, out), 0);
        // The routing value is out * 8 + in, so in 3 and out 5 give 43.
        EXPECT_EQ(card->triggerRouting(), out * 8 + in);
        EXPECT_EQ(lastTriggerRouting(), out * 8 + in);
    }
    // An input of 8 and an output of -1 are refused with 110.
    EXPECT_EQ(setTriggerRouting(0, 8, 0), 110);
    EXPECT_EQ(setTriggerRouting(0, 0, -1), 110);
}
