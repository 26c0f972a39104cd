// The calibration store and its transfers to and from the calibration file.
#include "calstore.h"
#include "caltable.h"
#include "fake_store.h"
#include "records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tolcore;

namespace {

class CalStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::filesystem::path(::testing::TempDir()) /
            ("tvxcal_store_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = (dir / "tvxcal.dat").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }

    std::filesystem::path dir;
    std::string file;
    FakeStore store;
};

} // namespace

TEST_F(CalStore, DefaultRecordGoesToTheStoreAndOnToTheFile) {
    const std::string text = defaultRecordText(812, 880);
    ASSERT_EQ(writeStoreText(store, text, kStorePages, kStoreTooLong), 0);
    EXPECT_EQ(store.pageWrites, static_cast<int>(text.size() / kPageBytes) + 1);
    std::string back;
    ASSERT_EQ(readStoreText(store, back), 0);
    EXPECT_EQ(back, text);

    write("card_id 1 type 880 calibration_date 01/01/2020\n");
    ASSERT_EQ(storeToFile(store, file, 'a'), 0);
    EXPECT_EQ(contents(), "card_id 1 type 880 calibration_date 01/01/2020\n" + text + "\n\n");
    ASSERT_EQ(storeToFile(store, file, 'w'), 0);
    EXPECT_EQ(contents(), text + "\n\n");
    std::ifstream in(file);
    CalRecord r;
    EXPECT_EQ(parseCalRecord(in, tvxCalFormat(), 812, 880, r), 0);
}

TEST_F(CalStore, AStoreWithoutRecordIsRefusedAndTheFileKept) {
    const std::string kept = calRecord(1, 880);
    struct Case {
        const char* name;
        std::string stored; // empty: erased store
    } cases[] = {
        {"erased", ""},
        {"shorter than 200 characters", std::string(150, 'x')},
        {"erased byte inside the text", std::string(300, 'x').replace(250, 1, "\xff")},
    };
    for (const Case& c : cases) {
        FakeStore s;
        if (!c.stored.empty()) s.put(c.stored);
        std::string text;
        EXPECT_EQ(readStoreText(s, text), kStoreNoRecord) << c.name;
        write(kept);
        EXPECT_EQ(storeToFile(s, file, 'w'), kStoreNoRecord) << c.name;
        EXPECT_EQ(storeToFile(s, file, 'a'), kStoreNoRecord) << c.name;
        EXPECT_EQ(contents(), kept) << c.name;
    }
    // No terminator anywhere in the 256 pages.
    store.eeprom.fill('x');
    std::string text;
    EXPECT_EQ(readStoreText(store, text), kStoreNoRecord);
    EXPECT_EQ(storeToFile(store, file, 'x'), kStoreBadParam);
}

TEST_F(CalStore, FileToStoreTakesTheCardsRecordOnly) {
    const std::string ours = calRecord(20, 870);
    write(calRecord(10, 880) + "\n" + ours + "\n" + calRecord(30, 880));
    ASSERT_EQ(fileToStore(store, file, 20), 0);
    std::string back;
    ASSERT_EQ(readStoreText(store, back), 0);
    EXPECT_EQ(back, ours + "\n");

    // Records of the same card that follow each other are taken together.
    write(ours + ours + calRecord(30, 880));
    ASSERT_EQ(fileToStore(store, file, 20), 0);
    ASSERT_EQ(readStoreText(store, back), 0);
    EXPECT_EQ(back, ours + ours);

    EXPECT_EQ(fileToStore(store, file, 99), kStoreNotFound);
    EXPECT_EQ(fileToStore(store, (dir / "missing.dat").string(), 20), kStoreCantOpen);
}

TEST_F(CalStore, ARecordTooLongForTheStoreIsRefusedWhole) {
    ASSERT_EQ(writeStoreText(store, defaultRecordText(20, 880), kStorePages, kStoreTooLong), 0);
    const auto before = store.eeprom;
    std::string huge = calRecord(20, 880);
    while (huge.size() < 16000)
        huge += "# padding the record with comment lines of calibration notes ...\n";
    write(huge);
    EXPECT_EQ(fileToStore(store, file, 20), kStoreTooLong);
    EXPECT_EQ(store.eeprom, before);
    // A page that cannot be written stops the copy with its error.
    write(calRecord(20, 880));
    store.failWritePage = 3;
    EXPECT_EQ(fileToStore(store, file, 20), -24);
}

TEST_F(CalStore, EraseLeavesNoRecord) {
    ASSERT_EQ(writeStoreText(store, defaultRecordText(20, 880), kStorePages, kStoreTooLong), 0);
    ASSERT_EQ(eraseStore(store), 0);
    std::string text;
    EXPECT_EQ(readStoreText(store, text), kStoreNoRecord);
    EXPECT_EQ(store.eeprom[0], 0xFF);
}
