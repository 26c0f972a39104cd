// DMMInit and the session calls on the card model, for each state of the calibration file and store.
#include "records.h"
#include "session_fixture.h"

#include "adc.h"
#include "core/calio.h"
#include "core/config.h"
#include "dmm_record.h"
#include "tolvex/tolvex_measure.h"

#include <qvclock/clock.h>

#include <cerrno>
#include <filesystem>

using Titles = std::vector<std::string>;

TEST_F(Session, FileWithTheRecordIsLoaded) {
    addCard(880, calRecord(kCardId, 880));
    const std::string file = calRecord(1, 880) + "\n" + calRecord(kCardId, 880) + "\n" + calRecord(2, 860);
    writeFile(file);
    ASSERT_EQ(DMMInit(0, kCalFile), 0);
    EXPECT_EQ(takeBoxes(), Titles{});
    EXPECT_EQ(DMMIsInitialized(0), 1);
    char date[12] = {};
    // The date comes back as 11 characters, the 10 of the date plus its line end; the 12-byte
    // buffer leaves room for a NUL.
    EXPECT_EQ(DMMGetCalDate(0, date), 11);
    EXPECT_STREQ(date, "06/15/2023\n");

    // A second start is refused and changes nothing.
    writeFile(calRecord(kCardId, 880, "01/01/2020"));
    // 105 on a second start, and the record loaded first stays in force although the file now
    // holds another date.
    EXPECT_EQ(DMMInit(0, kCalFile), 105);
    EXPECT_EQ(DMMGetCalDate(0, date), 11);
    EXPECT_STREQ(date, "06/15/2023\n");

    // Terminate answers 1 for an open session and -3, "Uninitialized" in DMMErrString's table,
    // once it is closed.
    EXPECT_EQ(DMMTerminate(0), 1);
    EXPECT_EQ(DMMIsInitialized(0), 0);
    EXPECT_EQ(DMMTerminate(0), -3);
    EXPECT_EQ(DMMGetCalDate(0, date), -3);
}

TEST_F(Session, MissingRecordOrFileIsTakenFromTheStore) {
    const std::string stored = calRecord(kCardId, 870);
    const std::string others = calRecord(1, 880) + "\n" + calRecord(2, 880) + "\n";
    struct Case {
        const char* name;
        bool fileExists;
        Titles boxes;
        std::string fileAfter;
    } cases[] = {
        {"file without the record", true, {"Extracting and saving Cal Record"}, others + stored + "\n\n"},
        {"no file", false, {"Unpacking & Saving Cal Record"}, stored + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole directory is cleared so that the "no file" case really starts without one.
        std::filesystem::remove_all(calPath().parent_path());
        if (c.fileExists) writeFile(others);
        auto card = addCard(870, stored);
        EXPECT_EQ(DMMInit(0, kCalFile), 0);
        EXPECT_EQ(takeBoxes(), c.boxes);
        // The store's record is added after the other cards' records, followed by a blank line, or
        // becomes the whole new file.
        EXPECT_EQ(readFile(), c.fileAfter);
        EXPECT_EQ(DMMTerminate(0), 1);
        // Detaching the card makes the next iteration's card DMM 0 again.
        qvpci::ClearVirtualBus();
    }
}

// The file holds other cards' records: one that cannot be read is not missing. DMMInit reports it
// and leaves it as it is, whether a directory stands in its place or the disk fails.
TEST_F(Session, AFileThatCannotBeReadIsReportedAndLeftAsItIs) {
    const std::string others = calRecord(1, 880) + "\n" + calRecord(2, 880) + "\n";
    auto card = addCard(880, calRecord(kCardId, 880));
    writeFile(others);
    tolcore::setCalReadFault(EIO);
    // The read fault makes both starts fail with -28, with no box and no default record, and the
    // file keeps the other cards' records.
    EXPECT_EQ(DMMInit(0, kCalFile), -28);
    EXPECT_EQ(DMMQuickInit(0, kCalFile), -28);
    tolcore::setCalReadFault(0);
    EXPECT_EQ(takeBoxes(), Titles{});
    EXPECT_EQ(DMMIsInitialized(0), 0);
    EXPECT_EQ(readFile(), others);

    std::filesystem::remove(calPath());
    std::filesystem::create_directory(calPath());
    EXPECT_EQ(DMMInit(0, kCalFile), -28);
    // The slot never initialised, so loading answers -3; the store exports do reach the file and
    // report different statuses for writing and appending.
    EXPECT_EQ(DMMLoadCalFile(0, kCalFile), -3);
    EXPECT_TRUE(std::filesystem::is_directory(calPath()));
    EXPECT_EQ(WrCalStoreToFile(0, kCalFile, 'w'), -27);
    EXPECT_EQ(WrCalStoreToFile(0, kCalFile, 'a'), -28);
    EXPECT_EQ(WrCalFileToStore(0, kCalFile), -28);
    EXPECT_TRUE(std::filesystem::is_directory(calPath()));
}

// A file whose last line has no line end: the card's record goes on a line of its own, and both
// cards load.
TEST_F(Session, ARecordAddedAfterAnUnendedLastLineKeepsBothRecords) {
    std::string other = calRecord(1, 880);
    other.pop_back();
    writeFile(other);
    auto card = addCard(880, calRecord(kCardId, 880));
    ASSERT_EQ(DMMInit(0, kCalFile), 0);
    // A line end is added after the unended line before the card's record.
    EXPECT_EQ(readFile(), other + "\n" + calRecord(kCardId, 880) + "\n\n");
    EXPECT_EQ(DMMTerminate(0), 1);
    qvpci::ClearVirtualBus();
    addCard(880, "", 1);
    // A card with id 1 and an erased store starts from the file, which needs card 1's record
    // whole.
    EXPECT_EQ(DMMInit(0, kCalFile), 0) << "the other card's record is whole";
}

TEST_F(Session, AnEmptyStoreGetsTheDefaultRecord) {
    struct Case {
        const char* name;
        bool fileExists;
        Titles boxes;
    } cases[] = {
        {"file without the record",
         true,
         {"Extracting and saving Cal Record", "UNCALIBRATED / UNFORMATTED DATA",
          "APPENDING A DEFAULT Cal Record to file.", "DMM IS UNCALIBRATED"}},
        {"no file",
         false,
         {"Unpacking & Saving Cal Record", "UNCALIBRATED - SET DEFAULT CAL FACTORS",
          "WRITING A DEFAULT Cal Record to file.", "DMM IS UNCALIBRATED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(calPath().parent_path());
        if (c.fileExists) writeFile(calRecord(1, 880));
        auto card = addCard(880);
        // The default record is dated 01/21/2003, so the card reports itself uncalibrated.
        EXPECT_EQ(DMMInit(0, kCalFile), 111);
        EXPECT_EQ(takeBoxes(), c.boxes);
        const std::string record = tolcore::defaultRecordText(kCardId, 880);
        // The default record is written to the store as well as to the file.
        EXPECT_EQ(storeText(*card), record);
        EXPECT_NE(readFile().find(record + "\n\n"), std::string::npos);
        EXPECT_EQ(DMMIsInitialized(0), 1);
        EXPECT_EQ(DMMTerminate(0), 1);
        qvpci::ClearVirtualBus();
    }
}

TEST_F(Session, ExpiryFollowsTheCalendar) {
    struct Case {
        int year, month, day;
        int result;
    } cases[] = {{2024, 6, 1, 0}, {2024, 6, 30, 0}, {2024, 7, 1, 111}, {2025, 2, 1, 111}, {2025, 6, 1, 111}};
    addCard(880);
    writeFile(calRecord(kCardId, 880, "06/15/2023"));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.month << "/" << c.day << "/" << c.year);
        qvclock::SetVirtualCalendar(c.year, c.month, c.day);
        EXPECT_EQ(DMMInit(0, kCalFile), c.result);
        EXPECT_EQ(takeBoxes(), c.result ? Titles{"DMM IS UNCALIBRATED"} : Titles{});
        EXPECT_EQ(DMMTerminate(0), 1);
    }
}

TEST_F(Session, ExpiryBoxCanBeSilencedButTheStatusStays) {
    qvclock::SetVirtualCalendar(2026, 3, 1);
    addCard(880);
    // The calendar lies past expiry, yet a record whose year holds an asterisk gives 111 with no
    // box.
    writeFile(calRecord(kCardId, 880, "06/15/20*3"));
    EXPECT_EQ(DMMInit(0, kCalFile), 111);
    EXPECT_EQ(takeBoxes(), Titles{});
    EXPECT_EQ(DMMTerminate(0), 1);

    writeFile(calRecord(kCardId, 880, "06/15/2023"));
    // An empty VXCASUP.DAT in the calibration directory also silences the box while the status
    // stays 111.
    writeFile("", "VXCASUP.DAT");
    EXPECT_EQ(DMMInit(0, kCalFile), 111);
    EXPECT_EQ(takeBoxes(), Titles{});
}

TEST_F(Session, BadFilesLeaveTheSlotUninitialised) {
    addCard(860);
    struct Case {
        const char* name;
        std::string file;
        int result;
    } cases[] = {
        {"wrong type", calRecord(kCardId, 880), -20},
        {"comment before counter", patched(calRecord(kCardId, 860), "counter\n", "#\ncounter\n"), -6},
        {"value line too long",
         patched(calRecord(kCardId, 860), "0.0 1.0\n", "0.0 1.0" + std::string(80, ' ') + "\n"), -6},
    };
    for (const Case& c : cases) {
        writeFile(c.file);
        EXPECT_EQ(DMMInit(0, kCalFile), c.result) << c.name;
        EXPECT_EQ(DMMIsInitialized(0), 0) << c.name;
        EXPECT_EQ(readFile(), c.file) << c.name;
    }
    // The card stayed open; a good file lets the next start succeed.
    writeFile(calRecord(kCardId, 860) + "temp\nanything after the counter\n");
    EXPECT_EQ(DMMInit(0, kCalFile), 0);
    EXPECT_EQ(takeBoxes(), Titles{});
}

TEST_F(Session, SlotsWithoutCards) {
    // With no card on the bus, slot 0 gives -22, as do slots 18 and -1.
    EXPECT_EQ(DMMInit(0, kCalFile), -22);
    EXPECT_EQ(takeBoxes(), Titles{});
    EXPECT_EQ(DMMInit(18, kCalFile), -22);
    EXPECT_EQ(DMMInit(-1, kCalFile), -22);
    // A slot never opened gates as a TVX860.
    EXPECT_EQ(DMMGetType(5), 860);
    EXPECT_EQ(DMMTerminate(5), -3);
    EXPECT_EQ(DMMLoadCalFile(5, kCalFile), -3);
}

TEST_F(Session, Identification) {
    tvxsim::TvxCardConfig unknown;
    unknown.subsystemId = 0x0999;
    addCard(850, calRecord(7, 850), 7);
    // The second card, with subsystem id 0x0999, becomes DMM 1: bus information is still answered
    // for it, but its type query gives -24.
    qvpci::AttachVirtualCard(std::make_shared<tvxsim::TvxCard>(unknown));
    writeFile(calRecord(7, 850));
    ASSERT_EQ(DMMInit(0, kCalFile), 0);
    EXPECT_EQ(DMMGetType(0), 850);
    EXPECT_EQ(DMMGetID(0), 7);
    int month = 0, day = 0, year = 0;
    EXPECT_EQ(DMMGetManDate(0, &month, &day, &year), 0);
    // March, day 15 and year 2024 give 3*10000 + 15*100 + 24 = 31524.
    EXPECT_EQ(month * 10000 + day * 100 + year % 100, 31524); // 15 March 2024
    EXPECT_EQ(DMMGetHwVer(0), 4);
    EXPECT_EQ(DMMGetHwOption(0), 0);
    EXPECT_EQ(DMMGetGrdVer(0), 0x15);
    double version = 0;
    EXPECT_EQ(DMMGetVer(0, &version), 0);
    EXPECT_DOUBLE_EQ(version, 1.32);
    int bus = -1, slot = -1;
    EXPECT_EQ(DMMGetBusInfo(1, &bus, &slot), 0);
    EXPECT_GE(bus, 0);
    EXPECT_EQ(DMMGetType(1), -24);
}

TEST_F(Session, StoreExportsAndReloading) {
    auto card = addCard(880, calRecord(kCardId, 880));
    EXPECT_EQ(EraseCalStore(0), -3); // the card is not open
    writeFile(calRecord(kCardId, 880, "02/02/2024"));
    ASSERT_EQ(DMMInit(0, kCalFile), 0);

    EXPECT_EQ(EraseCalStore(0), 0);
    EXPECT_EQ(storeText(*card), "");
    // With the store erased, copying it to a file is refused with -26; the file record is then
    // written back and copied out.
    EXPECT_EQ(WrCalStoreToFile(0, "C:\\copy.dat", 'w'), -26);
    EXPECT_EQ(WrCalFileToStore(0, kCalFile), 0);
    EXPECT_EQ(WrCalStoreToFile(0, "C:\\copy.dat", 'w'), 0);
    EXPECT_EQ(readFile("copy.dat"), calRecord(kCardId, 880, "02/02/2024") + "\n\n");

    // Reloading works on a running session: a missing file gives -28, while a new record replaces
    // the date.
    EXPECT_EQ(DMMLoadCalFile(0, "C:\\missing.dat"), -28);
    writeFile(calRecord(kCardId, 880, "03/03/2024"));
    EXPECT_EQ(DMMLoadCalFile(0, kCalFile), 0);
    char date[12] = {};
    DMMGetCalDate(0, date);
    EXPECT_STREQ(date, "03/03/2024\n");
}

TEST_F(Session, QuickInitTakesTheStoreRecordWithoutDefaults) {
    auto card = addCard(870, calRecord(kCardId, 870));
    addCard(850);
    // DMM 1, an 850 card with an erased store, gives 119 and stays uninitialised.
    EXPECT_EQ(DMMQuickInit(1, kCalFile), 119);
    EXPECT_EQ(DMMIsInitialized(1), 0);

    EXPECT_EQ(DMMQuickInit(0, kCalFile), 0);
    EXPECT_EQ(takeBoxes(), Titles{"DMM Formating Cal Record"});
    // A quick start writes the store's record to the file, with a blank line after it.
    EXPECT_EQ(readFile(), calRecord(kCardId, 870) + "\n\n");
    EXPECT_EQ(DMMQuickInit(0, kCalFile), 105);
    EXPECT_EQ(DMMTerminate(0), 1);

    qvclock::SetVirtualCalendar(2025, 1, 1);
    // At 2025 the record has expired: 111, under a box title different from DMMInit's.
    EXPECT_EQ(DMMQuickInit(0, kCalFile), 111);
    EXPECT_EQ(takeBoxes(), Titles{"DMM CALIBRATION ERROR !"});
    EXPECT_EQ(DMMTerminate(0), 1);

    // An empty store gets no default record here, and the slot is not left initialised.
    std::filesystem::remove(calPath());
    EXPECT_EQ(EraseCalStore(0), -3);
    // Erasing needs the card open, so PCI is opened by hand after the terminate; with the file
    // removed, the quick start then gives -26, writes no default and leaves the store empty.
    ASSERT_EQ(DMMOpenPCI(0), 0);
    EXPECT_EQ(EraseCalStore(0), 0);
    EXPECT_EQ(DMMQuickInit(0, kCalFile), -26);
    EXPECT_EQ(DMMIsInitialized(0), 0);
    EXPECT_EQ(storeText(*card), "");
}

TEST_F(Session, AFailedSelfCalibrationLeavesNoSession) {
    auto card = addCard(880);
    writeFile(calRecord(kCardId, 880));
    // A silenced ADC makes the start fail with a negative status and leaves no session; once the
    // fault is cleared, the same card starts.
    tvxsim::adcOf(*card).injectFault(tvxsim::AdcFault::Silent, 1000);
    EXPECT_LT(DMMInit(0, kCalFile), 0);
    EXPECT_EQ(DMMIsInitialized(0), 0);

    tvxsim::adcOf(*card).injectFault(tvxsim::AdcFault::None, 0);
    EXPECT_EQ(DMMInit(0, kCalFile), 0);
}

// The record a session loads is the one its selections read, and a session leaves no relative
// reference or autorange behind for the next one.
TEST_F(Session, LoadedRecordServesTheSelectionsAndShutdownResetsTheModes) {
    addCard(880, calRecord(kCardId, 880));
    writeFile(calRecord(kCardId, 880));
    ASSERT_EQ(DMMInit(0, kCalFile), 0);
    // Both layers point to the same table for slot 0.
    EXPECT_EQ(tolcore::calTableOf(0), &tvx::calTableOf(0));
    ASSERT_EQ(DMMSetAutoRange(0, 1), 0);
    ASSERT_EQ(DMMSetRelative(0, 1), 0);
    EXPECT_EQ(DMMTerminate(0), 1);
    ASSERT_EQ(DMMInit(0, kCalFile), 0);
    // Autorange and relative, set before terminating, are both off when the next session starts.
    EXPECT_EQ(DMMIsAutoRange(0), 0);
    EXPECT_EQ(DMMIsRelative(0), 0);
    EXPECT_EQ(DMMTerminate(0), 1);
}
