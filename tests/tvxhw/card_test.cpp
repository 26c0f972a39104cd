// Finding, claiming and releasing cards.
#include "fixture.h"

#include <qvpci/texts.h>
#include <qvpci/virtual_bus.h>
#include <string>

using namespace tolcore;

TEST_F(CardBench, NoCardIsMinus22WithItsText) {
    EXPECT_EQ(countCards(), 0);
    EXPECT_EQ(openCard(0), -22);
    EXPECT_STREQ(pciDiagnostic(), "no cards found\n");
    EXPECT_FALSE(isCardOpen(0));
}

TEST_F(CardBench, DmmNumberOutOfRange) {
    // With one card present, only index 0 is valid.
    addCard();
    EXPECT_EQ(openCard(1), -22);
    EXPECT_STREQ(pciDiagnostic(), "Card out of range of available cards\n");
    EXPECT_EQ(openCard(18), -22); // beyond the slot table
    EXPECT_EQ(openCard(-1), -22);
    // Register access on a bad index fails with -3, not -22.
    EXPECT_EQ(readReg(18, kRegScratch), -3);
    EXPECT_EQ(ReadSPR(-5), -3);
}

TEST_F(CardBench, OpenReadsIdentity) {
    tvxsim::TvxCardConfig c;
    c.type = 870;
    c.cardId = 0x4321;
    c.hwWord = 0x1204;
    auto card = addCard(c);
    ASSERT_EQ(openCard(0), 0);
    const Card& k = *openCardAt(0);
    EXPECT_EQ(k.dmmType, 870);
    // The type's decimal digits appear as hex digits in the top half of the subsystem word: 870
    // becomes 0x0870.
    EXPECT_EQ(k.subsystem >> 16, 0x0870u);
    EXPECT_EQ(k.cardWord & 0xFFFF, 0x4321u);
    // The card word holds the card id in its low 16 bits and the configured manufactured value in
    // its high 16 bits.
    EXPECT_EQ(k.cardWord >> 16, c.manufactured);
    EXPECT_EQ(k.hwWord, 0x1204u);
    EXPECT_TRUE(k.hasInterrupt);
    EXPECT_TRUE(k.spaces[0].present && !k.spaces[0].isMemory);
    EXPECT_TRUE(k.spaces[1].present && k.spaces[1].isMemory && k.spaces[1].mapped);
    EXPECT_EQ(k.spaces[2].sizeMask, 15u);
    // BAR0 and BAR1 match configuration offsets 0x10 and 0x14. Bit 0 set in BAR2 marks a PCI I/O
    // space.
    EXPECT_EQ(GetBAR0(0), card->configRead32(0x10));
    EXPECT_EQ(GetBAR2(0) & 1, 1u); // an I/O space
    EXPECT_EQ(GetBAR1(0), card->configRead32(0x14));
    EXPECT_EQ(WriteSPR(0, 0x5A), 0);
    EXPECT_EQ(ReadSPR(0), 0x5A);
}

TEST_F(CardBench, TypeCodes) {
    // Only the four listed type codes are recognised; 0x0890 and a zero subsystem both give -24.
    for (auto [subsystem, type] :
         {std::pair{0x0840, 840}, {0x0850, 850}, {0x0860, 860}, {0x0880, 880}, {0x0890, -24}, {0, -24}})
        EXPECT_EQ(typeFromSubsystem(static_cast<std::uint32_t>(subsystem) << 16), type) << subsystem;
}

TEST_F(CardBench, SecondDmmIsTheSecondCard) {
    // Cards are numbered in the order they were added, so the card with id 77 is at index 1.
    addCard();
    tvxsim::TvxCardConfig c;
    c.cardId = 77;
    addCard(c);
    ASSERT_EQ(countCards(), 2);
    ASSERT_EQ(openCard(1), 0);
    EXPECT_EQ(openCardAt(1)->cardWord & 0xFFFF, 77u);
}

TEST_F(CardBench, CardHeldElsewhereFailsToLockAndGivesEverythingBack) {
    addCard();
    // A second qvpci device registers the card first, so the card is already held when openCard
    // tries to lock it.
    qvpci::Device* other = qvpci::Open();
    std::vector<qvpci::Location> found;
    ASSERT_EQ(qvpci::Scan(other, tolcore::family().vendorId, 0x0860, found), 1);
    qvpci::CardInfo info;
    ASSERT_TRUE(qvpci::GetCardInfo(other, found[0], info));
    std::uint32_t held = qvpci::RegisterCard(other, info);
    ASSERT_NE(held, 0u);

    EXPECT_EQ(openCard(0), -23);
    EXPECT_STREQ(pciDiagnostic(), qvpci::text::kLockFailed);
    EXPECT_FALSE(isCardOpen(0));

    // Once the other holder unregisters and closes, the same slot opens normally.
    qvpci::UnregisterCard(other, held);
    qvpci::Close(other);
    EXPECT_EQ(openCard(0), 0);
    EXPECT_EQ(openCard(0), 0); // opening an open slot again starts afresh, it does not lock itself out
}

TEST_F(CardBench, ReleaseDisablesTheInterruptAndClosesTheSlot) {
    auto card = openOne();
    // Bit 0x40 of the bridge interrupt control register stays set for as long as the card is open.
    EXPECT_TRUE(card->bridge(kBridgeIntCtl) & 0x40);
    releaseCard(0);
    EXPECT_FALSE(card->bridge(kBridgeIntCtl) & 0x40);
    EXPECT_FALSE(isCardOpen(0));
    // After release, register reads on the slot fail with -3.
    EXPECT_EQ(readReg(0, kRegScratch), -3);
    releaseCard(0); // harmless twice
}

TEST(RealBus, NoCardsWithoutTheBench) {
    // Outside the bench the real bus is asked; this machine carries no TVX8xx card.
    unsetenv("QVRLX_BENCH");
    // The virtual bus is switched back on afterwards so that the other tests keep using it.
    qvpci::UseVirtualBus(false);
    EXPECT_EQ(countCards(), 0);
    EXPECT_EQ(openCard(0), -22);
    qvpci::UseVirtualBus(true);
}
