// The calibration store and its transfers to and from the calibration file.
#include "calio.h"
#include "calstore.h"
#include "caltable.h"
#include "fake_store.h"
#include "records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// The terminator after the text falls into page text.size()/kPageBytes, so pages 0 through that
// one are written; were pages 64 bytes, a 130-byte text would take pages 0, 1 and 2, three writes.
TEST_F(CalStore, DefaultRecordGoesToTheStoreAndOnToTheFile) {
    const std::string text = defaultRecordText(812, 880);
    ASSERT_EQ(writeStoreText(store, text, kStorePages, kStoreTooLong), 0);
    EXPECT_EQ(store.pageWrites, static_cast<int>(text.size() / kPageBytes) + 1);
    std::string back;
    ASSERT_EQ(readStoreText(store, back), 0);
    EXPECT_EQ(back, text);

    write("card_id 1 type 880 calibration_date 01/01/2020\n");
    // Appending keeps the existing line and adds the store text followed by a blank line ("\n\n");
    // 'w' then replaces the whole file with that same block.
    ASSERT_EQ(storeToFile(store, file, 'a'), 0);
    EXPECT_EQ(contents(), "card_id 1 type 880 calibration_date 01/01/2020\n" + text + "\n\n");
    ASSERT_EQ(storeToFile(store, file, 'w'), 0);
    EXPECT_EQ(contents(), text + "\n\n");
    std::ifstream in(file);
    CalRecord r;
    // The block written to the file must still parse as card 812's type-880 record.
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
    // Each case gets its own store, and the file is rewritten with a valid record first, so the
    // final check shows that neither mode touched it.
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
    // The unknown mode letter gets kStoreBadParam even though the store holds no record, so the
    // mode is checked before the store is read.
    EXPECT_EQ(storeToFile(store, file, 'x'), kStoreBadParam);
}

TEST_F(CalStore, FileToStoreTakesTheCardsRecordOnly) {
    const std::string ours = calRecord(20, 870);
    write(calRecord(10, 880) + "\n" + ours + "\n" + calRecord(30, 880));
    ASSERT_EQ(fileToStore(store, file, 20), 0);
    std::string back;
    ASSERT_EQ(readStoreText(store, back), 0);
    // The copy runs from the card's record to the next record of another card, so the line end
    // separating them comes along: the store holds ours plus "\n".
    EXPECT_EQ(back, ours + "\n");

    // Records of the same card that follow each other are taken together.
    write(ours + ours + calRecord(30, 880));
    ASSERT_EQ(fileToStore(store, file, 20), 0);
    ASSERT_EQ(readStoreText(store, back), 0);
    EXPECT_EQ(back, ours + ours);

    // A file without any record of the id gives kStoreNotFound; a file that does not exist gives
    // kStoreCantOpen.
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
    // The length is judged before any page is written, so a refusal leaves every byte of the
    // EEPROM as it was.
    EXPECT_EQ(store.eeprom, before);
    // A page that cannot be written stops the copy with its error.
    write(calRecord(20, 880));
    store.failWritePage = 3;
    // The page's own -24 comes back from fileToStore unchanged rather than as another status.
    EXPECT_EQ(fileToStore(store, file, 20), -24);
}

TEST_F(CalStore, EraseLeavesNoRecord) {
    ASSERT_EQ(writeStoreText(store, defaultRecordText(20, 880), kStorePages, kStoreTooLong), 0);
    ASSERT_EQ(eraseStore(store), 0);
    std::string text;
    EXPECT_EQ(readStoreText(store, text), kStoreNoRecord);
    // Erasing leaves byte 0 at 0xFF, the value FakeStore starts with, so no text begins there.
    EXPECT_EQ(store.eeprom[0], 0xFF);
}

// ---- the file on disk: whole or untouched ------------------------------------------------------

namespace {

// The record of `id` as the file holds it, found and parsed.
int loadFrom(const std::string& text, long id) {
    // Returns parseCalRecord's status for a type-880 record; 0 means the record of id was found
    // and parsed.
    std::istringstream in(text);
    CalRecord r;
    return parseCalRecord(in, tvxCalFormat(), id, 880, r);
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted so that the listing compares equal whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(CalStore, AppendingEndsTheOldLastLineFirst) {
    ASSERT_EQ(writeStoreText(store, defaultRecordText(20, 880), kStorePages, kStoreTooLong), 0);
    std::string other = calRecord(10, 880);
    other.pop_back(); // its last line has no line end
    write(other);
    ASSERT_EQ(storeToFile(store, file, 'a'), 0);
    // The missing line end is added before the record, so card 10's last line is not joined to the
    // first line of card 20's record.
    EXPECT_EQ(contents(), other + "\n" + defaultRecordText(20, 880) + "\n\n");
    EXPECT_EQ(loadFrom(contents(), 10), 0) << "the other card's record is whole";
    EXPECT_EQ(loadFrom(contents(), 20), 0);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"tvxcal.dat"}) << "no temporary file is left";
}

TEST_F(CalStore, AFileThatCannotBeReadIsLeftAsItIs) {
    ASSERT_EQ(writeStoreText(store, defaultRecordText(20, 880), kStorePages, kStoreTooLong), 0);
    const std::string others = calRecord(10, 880) + "\n" + calRecord(11, 880);
    write(others);
    // With the simulated EIO, readCalFile reports Unreadable rather than Missing, and neither
    // transfer goes ahead; the file keeps its other cards' records.
    setCalReadFault(EIO);
    std::string text;
    EXPECT_EQ(readCalFile(file, text), CalRead::Unreadable);
    EXPECT_EQ(storeToFile(store, file, 'a'), kStoreCantOpen);
    EXPECT_EQ(fileToStore(store, file, 10), kStoreCantOpen);
    setCalReadFault(0);
    EXPECT_EQ(contents(), others);

    if (::geteuid() != 0) { // root reads whatever the permissions say
        // With no permission bits the append cannot read the file first, so it stops with
        // kStoreCantOpen and the content stays as it was.
        std::filesystem::permissions(file, std::filesystem::perms::none);
        EXPECT_EQ(storeToFile(store, file, 'a'), kStoreCantOpen);
        // Permissions are restored so that contents() and TearDown's remove_all can get at the
        // file.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
        EXPECT_EQ(contents(), others);
    }
}

TEST_F(CalStore, ADirectoryInTheFilesPlaceGivesAStatus) {
    ASSERT_EQ(writeStoreText(store, defaultRecordText(20, 880), kStorePages, kStoreTooLong), 0);
    // A directory at the file's path: reading and appending report kStoreCantOpen, replacing
    // reports kStoreCantCreate, and the directory survives each attempt.
    std::filesystem::create_directory(file);
    std::string text;
    EXPECT_EQ(readCalFile(file, text), CalRead::Unreadable);
    EXPECT_EQ(storeToFile(store, file, 'a'), kStoreCantOpen);
    EXPECT_EQ(storeToFile(store, file, 'w'), kStoreCantCreate);
    EXPECT_EQ(fileToStore(store, file, 20), kStoreCantOpen);
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // An absent file is Missing, an outcome distinct from an unreadable one.
    EXPECT_EQ(readCalFile((dir / "absent.dat").string(), text), CalRead::Missing);
    // An ordinary open for reading on a FIFO with no writer blocks; readCalFile must return
    // Unreadable instead of waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    EXPECT_EQ(readCalFile((dir / "fifo.dat").string(), text), CalRead::Unreadable) << "and it does not block";
}

TEST_F(CalStore, ReplacingKeepsTheFilesModeAndItsLink) {
    write("old\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    const auto link = dir / "link.dat";
    std::filesystem::create_symlink(file, link);
    // Replacing through the symlink rewrites its target: the link stays a link, the target keeps
    // mode 0640, and no extra file is left in the directory.
    ASSERT_TRUE(replaceCalFile(link.string(), "new\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contents(), "new\n");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"link.dat", "tvxcal.dat"}));
}

TEST_F(CalStore, CardsAddedAtOnceAllKeepTheirRecords) {
    constexpr int kCards = 8;
    std::vector<FakeStore> stores(kCards);
    for (int i = 0; i < kCards; ++i)
        ASSERT_EQ(writeStoreText(stores[i], defaultRecordText(100 + i, 880), kStorePages, kStoreTooLong), 0);
    std::vector<std::thread> threads;
    // Results start at -1 so that a thread which never stored its status fails the check.
    std::vector<int> results(kCards, -1);
    for (int i = 0; i < kCards; ++i)
        threads.emplace_back([&, i] { results[i] = storeToFile(stores[i], file, 'a'); });
    for (auto& t : threads)
        t.join();
    const std::string text = contents();
    for (int i = 0; i < kCards; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(loadFrom(text, 100 + i), 0) << "card " << 100 + i;
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"tvxcal.dat"});
}
