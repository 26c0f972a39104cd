// The byte link, the setting caches and the EEPROM pages.
#include "fixture.h"

#include "core/eeprom.h"
#include "core/link.h"
#include "core/mcu.h"

#include <qvpci/virtual_bus.h>

using namespace tolcore;

TEST_F(CardBench, SendHexOf0x0AIsTheDigits0A) {
    auto card = startOne();
    // With loopback set, each byte sent comes straight back, so the two bytes received are the hex
    // digits mcuSendHex sent for 0x0A: '0' (0x30), then 'A' (0x41).
    setMcrBits(0, kMcrLoopback, true);
    const std::uint8_t byte = 0x0A;
    ASSERT_EQ(mcuSendHex(0, &byte, 1), 0);
    EXPECT_EQ(mcuReceive(0), 0x30);
    EXPECT_EQ(mcuReceive(0), 0x41);
    setMcrBits(0, kMcrLoopback, false);
}

// One cached MCU setting: its command byte, the setter taking DMM and value, and two different
// values, so that the second value proves a change is still sent.
struct Setting {
    std::uint8_t command;
    int (*set)(int, char);
    char first, second;
};

TEST_F(CardBench, RepeatedSettingsAreSentOnce) {
    auto card = startOne();
    for (auto s : {Setting{'o', mcuSetInput, '3', '4'}, Setting{'k', mcuSetHiLo, 'H', 'L'},
                   Setting{'n', mcuSetGainStep, '2', '0'}, Setting{'G', mcuSetGain, 'H', 'L'}}) {
        // Setting the same value twice sends the command once, so the log count is 1; a different
        // value is sent again, so the count becomes 2.
        EXPECT_EQ(s.set(0, s.first), 0);
        EXPECT_EQ(s.set(0, s.first), 0);
        EXPECT_EQ(seen(*card, s.command), 1) << s.command;
        EXPECT_EQ(s.set(0, s.second), 0);
        EXPECT_EQ(seen(*card, s.command), 2) << s.command;
    }
    // The config word and the A/D mode are cached the same way, and the model holds the last value
    // it received.
    EXPECT_EQ(mcuSetConfig(0, 0x880990), 0);
    EXPECT_EQ(mcuSetConfig(0, 0x880990), 0);
    EXPECT_EQ(mcuSetAdMode(0, 42), 0);
    EXPECT_EQ(mcuSetAdMode(0, 42), 0);
    EXPECT_EQ(seen(*card, 'Y'), 1);
    EXPECT_EQ(seen(*card, 'I'), 1);
    EXPECT_EQ(card->mcu().configWord, 0x880990u);
    EXPECT_EQ(card->mcu().adMode, 42);
}

TEST_F(CardBench, RefusedSettingIsNotCachedAndGainRefusalRecovers) {
    auto card = startOne();
    // A refused value answers 241 and is not cached, so the repeat is sent again and 'o' appears
    // twice in the log.
    EXPECT_EQ(mcuSetInput(0, '9'), 241); // the MCU knows '0'..'7' only
    EXPECT_EQ(mcuSetInput(0, '9'), 241);
    EXPECT_EQ(seen(*card, 'o'), 2);
    EXPECT_EQ(mcuSetGain(0, 'X'), 241);
    // The refused gain is followed by exactly one 0x04 command to the MCU.
    EXPECT_EQ(seen(*card, 0x04), 1);
    // mcuSelectConfig refuses 4 with 110 and accepts 19, which the model then records.
    EXPECT_EQ(mcuSelectConfig(0, 4), 110);
    EXPECT_EQ(mcuSelectConfig(0, 19), 0);
    EXPECT_EQ(card->mcu().selectedConfig, 19);
}

TEST_F(CardBench, PageWriteAndReadBack) {
    auto card = startOne();
    Page out{}, back{};
    // Each byte is i*7+1 truncated to 8 bits.
    for (int i = 0; i < kPageSize; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
    out[10] = 0xFF; // bytes with bit 7 set come back too
    ASSERT_EQ(writePage(0, 200, out), 0);
    // The page lands in the model's EEPROM at byte offset 200*kPageSize.
    for (int i = 0; i < kPageSize; ++i)
        EXPECT_EQ(card->mcu().eeprom[static_cast<std::size_t>(200 * kPageSize + i)],
                  out[static_cast<std::size_t>(i)]);
    ASSERT_EQ(readPage(0, 200, back), 0);
    EXPECT_EQ(back, out);
    // Untouched pages still read erased.
    ASSERT_EQ(readPage(0, 201, back), 0);
    // Page 201 was never written, so its first byte reads the erased value 0xFF.
    EXPECT_EQ(back[0], 0xFF);
}

TEST_F(CardBench, PageBankOffsetOrValueOutOfRangeIs110BeforeSending) {
    auto card = startOne();
    EXPECT_EQ(RD_PageFromE2P(0, 256), 110);
    EXPECT_EQ(RD_PageFromE2P(0, -1), 110);
    EXPECT_EQ(WR_PageToE2P(0, 256), 110);
    EXPECT_EQ(mcuBufferWrite(0, 4, 0, 0), 110);
    EXPECT_EQ(mcuBufferWrite(0, 1, 256, 0), 110);
    EXPECT_EQ(mcuBufferWrite(0, 1, 0, 256), 110);
    EXPECT_EQ(mcuBufferWrite(0, -1, 0, 0), 110);
    EXPECT_EQ(mcuBufferRead(0, 1, -1), 110);
    Page p{};
    // writePage refuses page 300 with the same 110.
    EXPECT_EQ(writePage(0, 300, p), 110);
    // None of the refused calls reached the MCU, so its log is still empty.
    EXPECT_TRUE(card->mcu().log.empty());
    // 255 is accepted by both exports, as the highest page.
    EXPECT_EQ(RD_PageFromE2P(0, 255), 0);
    EXPECT_EQ(WR_PageToE2P(0, 255), 0);
}

TEST_F(CardBench, GarbageAnswersAreErrorsNotData) {
    auto card = startOne();
    // In garbage mode the model's answers do not parse, and each call must fail instead of handing
    // them back as data.
    card->faults.garbage = true;
    Page p{};
    EXPECT_LT(readPage(0, 0, p), 0);
    EXPECT_NE(mcuSetInput(0, '2'), 0);
    EXPECT_LT(mcuVersion(0), 0);
    card->faults.garbage = false;
    // Leftover garbage bytes are dropped first, so that the next answer is not read from stale
    // input.
    flushReceive(0);
    EXPECT_EQ(mcuSetInput(0, '2'), 0); // the link recovers once the card talks sense again
}

TEST_F(CardBench, CardPulledMidExchangeFailsQuickly) {
    auto card = startOne();
    Page p{};
    p.fill(0x41);
    // Detaching the model removes the card mid-test: each exchange must fail within a second of
    // virtual time instead of waiting out its full bound.
    qvpci::DetachVirtualCard(card.get());
    EXPECT_LT(writePage(0, 3, p), 0);
    EXPECT_LT(readPage(0, 3, p), 0);
    EXPECT_LT(mcuVersion(0), 0);
    EXPECT_LT(elapsed(), 1.0);
    // Page 3 starts at 3*kPageSize and still holds the erased 0xFF.
    EXPECT_EQ(card->mcu().eeprom[3 * kPageSize], 0xFF); // nothing reached the card
}

TEST_F(CardBench, SendTimesOutWhenTheTransmitterNeverEmpties) {
    auto card = startOne();
    // With the divisor at 0xFFFF a character takes about 6 s, beyond the 2 s send bound.
    writeReg(0, kRegLcr, 0x87);
    writeReg(0, kRegData, 0xFF);
    writeReg(0, kRegDivHigh, 0xFF);
    writeReg(0, kRegLcr, 0x07);
    ASSERT_EQ(mcuSend(0, 'p'), 0);
    ASSERT_EQ(mcuSend(0, 'p'), 0); // the transmitter holds one byte while it sends another
    mark();
    // The third send finds no room and gives -13 at the 2 s send bound, checked between 1.999 s
    // and 2.1 s.
    EXPECT_EQ(mcuSend(0, 'p'), -13);
    EXPECT_GE(elapsed(), 1.999);
    EXPECT_LT(elapsed(), 2.1);
}
