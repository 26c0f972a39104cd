// tolpix through tolwrap on the card model: start-up, calibration records, settings, readings.
#include "tpx_fixture.h"

#include "tpx_bench.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <qvclock/clock.h>
#include <string>

namespace {

// The buffer is filled with 'x' first, so a call that writes nothing stays visible. Only the n
// characters the call reports are kept, and a zero or negative return gives an empty string.
std::string errText(int code) {
    char buf[100];
    std::memset(buf, 'x', sizeof buf);
    const int n = _twDMMErrString(code, buf, 100);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

// A code with a text copies it and returns its length, 20 for -8; the 100-byte buffer has room for
// the terminator. Codes without a text return 0 and leave the buffer as it was, with the first 'x'
// still in place.
TEST(TpxErrString, TextsLengthsAndCodesWithoutText) {
    char buf[100];
    EXPECT_EQ(_twDMMErrString(-8, buf, 100), 20);
    EXPECT_STREQ(buf, "Bad ID#: VXCACAL.DAT");
    EXPECT_EQ(errText(-3), "Overrange");
    EXPECT_EQ(errText(-10), "DMM uninitialized");
    EXPECT_EQ(errText(-50), "Card does not have all PCI items.");
    for (int code : {0, 1, 111, -51, -1000}) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(_twDMMErrString(code, buf, 100), 0) << code;
        EXPECT_EQ(buf[0], 'x') << code;
    }
    // A short buffer gets what fits, without terminator; the full length is returned.
    std::memset(buf, 'x', sizeof buf);
    // The text for -3 is "Overrange", 9 characters. With a size of 4, only "Over" is written and
    // the fifth byte is still 'x'. A null buffer still returns the full 9.
    EXPECT_EQ(_twDMMErrString(-3, buf, 4), 9);
    EXPECT_EQ(std::string(buf, 5), "Overx");
    EXPECT_EQ(_twDMMErrString(-3, nullptr, 100), 9);
}

// Only addCard runs here, with no _twDMMInit, so slot 0 holds a card but no session.
TEST_F(TpxSession, UninitialisedSlotsAnswerMinusTenExceptTheFiveIdentityCalls) {
    addCard();
    double v = 0;
    char text[64];
    EXPECT_EQ(_twDMMRead(0, &v), -10);
    EXPECT_EQ(_twDMMSetRate(0, 100), -10);
    EXPECT_EQ(_twDMMSetFuncRange(0, 17), -10);
    EXPECT_EQ(_twDMMGetVer(0, &v), -10);
    EXPECT_EQ(_twDMMIsInitialized(0), -10);
    EXPECT_EQ(_twDMMTerminate(0), -10);
    EXPECT_EQ(_twDMMReadStr(0, text), -10);
    // No DMM 10 or -1: the guard answers, nothing crashes.
    for (int n : {-1, 10, 1000}) {
        // Numbers -1, 10 and 1000 lie outside the slots. Each call still answers with its own
        // code: -10 for a reading, -46 for start-up and -26 for the type.
        EXPECT_EQ(_twDMMRead(n, &v), -10) << n;
        EXPECT_EQ(_twDMMInit(n, kCalFile), -46) << n;
        EXPECT_EQ(_twDMMGetType(n), -26) << n;
    }
    // A card never opened has told nothing yet: its slot answers as one without a card, not with
    // the template's type 810 and id 0. Once opened it keeps its identity after a failed start.
    EXPECT_EQ(_twDMMGetType(0), -26);
    EXPECT_EQ(_twDMMGetID(0), -26);
    EXPECT_EQ(_twDMMGetHwVer(0), -26);
    int month = 0;
    EXPECT_EQ(_twDMMGetManDate(0, &month, nullptr, nullptr), -26);
    EXPECT_EQ(_twDMMGetType(3), -26);
    // With the calibration file removed, start-up fails with -1. The card has been opened all the
    // same, so its type 830 and id kCardId are reported afterwards.
    std::filesystem::remove(calPath());
    EXPECT_EQ(_twDMMInit(0, kCalFile), -1);
    EXPECT_EQ(_twDMMGetType(0), 830);
    EXPECT_EQ(_twDMMGetID(0), kCardId);
}

// addCard(830) writes a matching record, so start-up succeeds without a box. The controller state
// then shows the rate and function code exactly as they were sent.
TEST_F(TpxSession, InitLoadsTheRecordAndReadsResistance) {
    TpxDmm d = addCard(830);
    d.mcu->input = 150.0;
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(_twDMMGetType(0), 830);
    EXPECT_EQ(_twDMMGetID(0), kCardId);
    EXPECT_EQ(_twDMMIsInitialized(0), 1);
    double version = 0;
    EXPECT_EQ(_twDMMGetVer(0, &version), 0);
    EXPECT_EQ(version, 2.0);
    ASSERT_EQ(_twDMMSetRate(0, 100), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    EXPECT_EQ(d.mcu->funcRange, 17);
    EXPECT_EQ(d.mcu->rate, 100);
    double v = 0;
    ASSERT_EQ(_twDMMRead(0, &v), 0);
    EXPECT_NEAR(v, 150.0, 1e-4);
    // An input of 2.2e6 ohms reads as 2.2 on code 26, because that range reports in megohms, and
    // the text reading carries the " MOhm" unit.
    d.mcu->input = 2.2e6;
    ASSERT_EQ(_twDMMSetFuncRange(0, 26), 0);
    ASSERT_EQ(_twDMMRead(0, &v), 0);
    EXPECT_NEAR(v, 2.2, 1e-6); // megohms on this range
    char text[64];
    EXPECT_GT(_twDMMReadStr(0, text), 0);
    EXPECT_NE(std::string(text).find(" MOhm"), std::string::npos) << text;
    // Terminate answers 1, and afterwards the slot gives the uninitialised -10 for readings again.
    EXPECT_EQ(_twDMMTerminate(0), 1);
    EXPECT_EQ(_twDMMRead(0, &v), -10);
}

// On code 17, inputs of 400, 331 and infinity give -3 with the value set to 1e12. An input of 329
// reads normally, and the text reading of an over-range input is "+OverRange".
TEST_F(TpxSession, OverRangeReadsMinusThreeWithTheOverRangeValue) {
    TpxDmm d = addCard();
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    double v = 0;
    for (double input : {400.0, 331.0, std::numeric_limits<double>::infinity()}) {
        d.mcu->input = input;
        EXPECT_EQ(_twDMMRead(0, &v), -3) << input;
        EXPECT_EQ(v, 1e12) << input;
    }
    d.mcu->input = 329.0;
    EXPECT_EQ(_twDMMRead(0, &v), 0);
    char text[64];
    d.mcu->input = std::numeric_limits<double>::infinity();
    EXPECT_EQ(_twDMMReadStr(0, text), -3);
    EXPECT_STREQ(text, "+OverRange");
}

TEST_F(TpxSession, RatesAveragingAndRefusals) {
    TpxDmm d = addCard();
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    struct Case {
        int rate;
        int status;
        double perSecond;
        int adRate;
    };
    // Each case gives the status, the rate reported per second and the rate the controller is set
    // to. A request of 0 gives 0.1 per second on controller rate 10, 3 becomes 1 and 7 becomes 5.
    // Requests of 1001 and -1 are refused with -5 and keep the earlier 50.
    for (Case c : {Case{100, 0, 100, 100}, Case{1000, 0, 1000, 1000}, Case{0, 0, 0.1, 10}, Case{3, 0, 1, 10},
                   Case{5, 0, 5, 10}, Case{7, 0, 5, 10}, Case{50, 0, 50, 50}, Case{1001, -5, 50, 50},
                   Case{-1, -5, 50, 50}}) {
        EXPECT_EQ(_twDMMSetRate(0, c.rate), c.status) << c.rate;
        double r = 0;
        EXPECT_EQ(_twDMMGetRate(0, &r), 0);
        EXPECT_DOUBLE_EQ(r, c.perSecond) << c.rate;
        EXPECT_EQ(d.mcu->rate, c.adRate) << c.rate;
    }
    // An averaged reading takes its conversions and returns their mean.
    ASSERT_EQ(_twDMMSetRate(0, 4), 0); // 2 per second: 5 conversions each
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    d.mcu->input = 100.0;
    const long before = d.mcu->conversions;
    double v = 0;
    ASSERT_EQ(_twDMMRead(0, &v), 0);
    EXPECT_EQ(d.mcu->conversions - before, 5);
    EXPECT_NEAR(v, 100.0, 1e-4);
    // Range 26 then 17 keeps the rate asked for last.
    ASSERT_EQ(_twDMMSetRate(0, 50), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 26), 0);
    ASSERT_EQ(_twDMMSetRate(0, 100), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    EXPECT_EQ(d.mcu->rate, 100);
}

// The types are attached in turn as slots 0, 1 and 2, with ids kCardId, kCardId+1 and kCardId+2.
// Codes 67 and -1 are refused with -6 on every type. The six listed codes work on every type
// except the 810, and function 48 works only on the 830.
TEST_F(TpxSession, FunctionRangeCodesPerType) {
    int n = 0;
    for (int type : {810, 820, 830}) {
        addCard(type, static_cast<std::uint16_t>(kCardId + n));
        ASSERT_EQ(_twDMMInit(n, kCalFile), 0) << type;
        EXPECT_EQ(_twDMMSetFuncRange(n, 67), -6) << type;
        EXPECT_EQ(_twDMMSetFuncRange(n, -1), -6) << type;
        for (int code : {16, 21, 28, 34, 43, 47})
            EXPECT_EQ(_twDMMSetFuncRange(n, code), type == 810 ? -6 : 0) << type << " " << code;
        EXPECT_EQ(_twDMMSetFunction(n, 35), type == 810 ? -6 : 0) << type;
        EXPECT_EQ(_twDMMSetFunction(n, 48), type == 830 ? 0 : -6) << type;
        EXPECT_EQ(_twDMMSetFunction(n, 5), -6) << type;
        ASSERT_EQ(_twDMMSetFunction(n, 16), 0);
        // The reported code is the function plus the range index: 16 + 3 = 19 after the function
        // is set, and 16 + 1 = 17 after range 1. Range 5 is refused with -9.
        EXPECT_EQ(_twDMMGetFuncRange(n), 19) << type; // 4-wire ohms start at range index 3
        EXPECT_EQ(_twDMMSetRange(n, 5), -9);
        EXPECT_EQ(_twDMMSetRange(n, 1), 0);
        EXPECT_EQ(_twDMMGetFuncRange(n), 17);
        ++n;
    }
}

TEST_F(TpxSession, CalibrationRecordFailuresLeaveTheSlotInUse) {
    struct Case {
        const char* name;
        int calType;      // 0: no record written
        const char* file; // written instead when set
        int status;
    };
    const std::string good = tpxsim::tpxCalRecord(kCardId, 830, "01/02/2024");
    const std::string comment = "card_id 4400 type 830 calibration_date 01/02/2024\n#comment\nad\n0 0\n";
    // Each case starts from an empty bus and no file. A calType of 0 makes addCard write no
    // record, and a file text replaces it when set.
    for (Case c : {Case{"no file", 0, nullptr, -1}, Case{"wrong type", 820, nullptr, -42},
                   Case{"other card", 0, "card_id 17 type 830 calibration_date 01/02/2024\n", -22},
                   Case{"comment", 0, comment.c_str(), -16}}) {
        SCOPED_TRACE(c.name);
        qvpci::ClearVirtualBus();
        std::filesystem::remove(calPath());
        addCard(830, kCardId, c.calType);
        if (c.file) writeCalFile(c.file);
        EXPECT_EQ(_twDMMInit(0, kCalFile), c.status);
        // The failed start still holds the slot: a second init gives -17 until terminate answers
        // 1. After that a good record starts normally.
        EXPECT_EQ(_twDMMInit(0, kCalFile), -17);
        EXPECT_EQ(_twDMMTerminate(0), 1);
        writeCalFile(good);
        EXPECT_EQ(_twDMMInit(0, kCalFile), 0);
        EXPECT_EQ(_twDMMTerminate(0), 1);
    }
}

// A directory at the calibration file's path fails start-up with -1, as a missing file does, and
// the directory is left where it was.
TEST_F(TpxSession, ADirectoryInTheCalibrationFilesPlaceDoesNotOpen) {
    addCard(830, kCardId, 0);
    std::filesystem::create_directory(calPath());
    EXPECT_EQ(_twDMMInit(0, kCalFile), -1);
    EXPECT_TRUE(std::filesystem::is_directory(calPath()));
    EXPECT_EQ(_twDMMTerminate(0), 1);
}

// A record dated in 2022 is expired on the fixture's 2024 calendar day. Start-up gives -45 and
// shows exactly one box with that title.
TEST_F(TpxSession, ExpiredRecordGivesMinusFortyFiveAndTheBox) {
    addCard(830, kCardId, -1, "06/15/2022");
    EXPECT_EQ(_twDMMInit(0, kCalFile), -45);
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"DMM CALIBRATION ERROR !"});
    // The '*' that silences family A's box changes nothing here.
    _twDMMTerminate(0);
    // A '*' inside the year is written into the record, and this family still reports the record
    // as expired.
    writeCalFile(tpxsim::tpxCalRecord(kCardId, 830, "06/15/20*2"));
    EXPECT_EQ(_twDMMInit(0, kCalFile), -45);
}

TEST_F(TpxSession, LinkFaultsStopTheStartUpWithTheirCodes) {
    struct Case {
        const char* name;
        void (*inject)(TpxDmm&);
        int status;
    };
    const Case cases[] = {
        {"dead scratch", [](TpxDmm& d) { d.card->faults.deadScratch = true; }, -11},
        {"silent MCU", [](TpxDmm& d) { d.card->faults.silentMcu = true; }, -33},
        {"wrong echo at 0x80", [](TpxDmm& d) { d.card->faults.wrongEchoByte = 0x80; }, -34},
        {"wrong echo at 0", [](TpxDmm& d) { d.card->faults.wrongEchoByte = 0; }, -34},
        {"wrong ping", [](TpxDmm& d) { d.mcu->faults.wrongPing = true; }, -35},
        {"command 0x03 refused", [](TpxDmm& d) { d.mcu->faults.refuseQuick = true; }, -21},
        {"overrun", [](TpxDmm& d) { d.card->faults.lineErrors = 0x02; }, -36},
        {"framing", [](TpxDmm& d) { d.card->faults.lineErrors = 0x08; }, -37},
        {"parity", [](TpxDmm& d) { d.card->faults.lineErrors = 0x04; }, -39},
        {"fifo", [](TpxDmm& d) { d.card->faults.lineErrors = 0x80; }, -38},
    };
    // Each case starts from an empty bus with a fresh card and injects its fault before start-up.
    // The failed start leaves the slot uninitialised, so it answers -10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvpci::ClearVirtualBus();
        TpxDmm d = addCard();
        c.inject(d);
        EXPECT_EQ(_twDMMInit(0, kCalFile), c.status);
        EXPECT_EQ(_twDMMIsInitialized(0), -10);
    }
}

TEST_F(TpxSession, GarbageFromTheCardIsAFailedReadingNotAValue) {
    TpxDmm d = addCard();
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    // v starts at -5.0, so any write to it by a failed reading would show.
    double v = -5.0;
    // The reader's own conditions in this family's codes and texts.
    struct Case {
        const char* name;
        std::function<void()> inject;
        int status;
        const char* text;
    };
    // Each reader condition maps to its own status and to the text that _twDMMErrString gives for
    // that status.
    const Case cases[] = {
        {"checksum", [&] { d.mcu->faults.adcErrors = 1; }, -30, "Communication"},
        {"unknown condition", [&] { d.mcu->faults.conditions = {0xA0}; }, -35, "DMM Controller com. fail"},
        {"interrupted", [&] { d.mcu->faults.conditions = {0x90}; }, -4, "operation error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.inject();
        EXPECT_EQ(_twDMMRead(0, &v), c.status);
        EXPECT_EQ(v, -5.0);
        char text[64] = {};
        EXPECT_GT(_twDMMErrString(c.status, text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
    }
    // The same through the reading buffer.
    ASSERT_EQ(_twDMMTrigger(0, 1), 0);
    d.mcu->faults.adcErrors = 1;
    qvclock::Delay(0.5);
    EXPECT_EQ(_twDMMReadBuffer(0, &v), -30);
    EXPECT_EQ(v, -5.0);
    ASSERT_EQ(_twDMMDisArmTrigger(0), 0);
    // A parity error (line bits 0x04) gives -39 and a silent controller gives -33, both on a
    // direct read. Once the faults are cleared, a reading of 42 comes back normally.
    d.card->faults.lineErrors = 0x04;
    EXPECT_EQ(_twDMMRead(0, &v), -39);
    d.card->faults.lineErrors = 0;
    d.card->faults.silentMcu = true;
    EXPECT_EQ(_twDMMRead(0, &v), -33);
    EXPECT_EQ(v, -5.0);
    d.card->faults.silentMcu = false;
    d.mcu->input = 42.0;
    EXPECT_EQ(_twDMMRead(0, &v), 0);
    EXPECT_NEAR(v, 42.0, 1e-4);
}

TEST_F(TpxSession, NullPointersGetAClearStatus) {
    addCard();
    // A null file name gives -1, and the next init succeeds on the same slot.
    EXPECT_EQ(_twDMMInit(0, nullptr), -1);
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0); // refused before the card was touched
    // Null output pointers give -29. _twDMMGetManDate with all three pointers null answers 0.
    EXPECT_EQ(_twDMMRead(0, nullptr), -29);
    EXPECT_EQ(_twDMMReadStr(0, nullptr), -29);
    EXPECT_EQ(_twDMMGetRate(0, nullptr), -29);
    EXPECT_EQ(_twDMMGetVer(0, nullptr), -29);
    EXPECT_EQ(_twDMMGetMin(0, nullptr), -29);
    EXPECT_EQ(_twDMMGetManDate(0, nullptr, nullptr, nullptr), 0);
}

// A 3.5 s answer makes the range change fail with -33. Then 1 s of virtual time lets the late
// status byte arrive, and the next command and reading must still succeed, with the reading at
// 150.
TEST_F(TpxSession, ALateAnswerAfterATimeOutIsNotTakenForTheNextCommand) {
    TpxDmm d = addCard(830);
    d.mcu->input = 150.0;
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    d.card->faults.slowAnswerSeconds = 3.5; // beyond the 3 s the driver waits for a byte
    EXPECT_EQ(_twDMMSetFuncRange(0, 26), -33);
    d.card->faults.slowAnswerSeconds = 0.0;
    qvclock::Delay(1.0); // the late status byte arrives
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    double v = 0;
    ASSERT_EQ(_twDMMRead(0, &v), 0);
    EXPECT_NEAR(v, 150.0, 1e-4);
}
