// Panel state files: round trip, bad files ignored with the defaults kept, foreign records.
#include <filesystem>
#include <fstream>

#include "fixture.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// Adds a per-process state directory under the system temp directory, and gives the ring two items
// because a ring index can only be set or restored once items exist.
class PanelState : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        // The process id in the name keeps test processes running in parallel from sharing a
        // directory.
        dir = fs::temp_directory_path() / ("qvui_state_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "ruv_eng.state").string();
        InsertListItem(panel, MAIN_CHOICE, -1, "100 Ohm");
        InsertListItem(panel, MAIN_CHOICE, -1, "1 kOhm");
    }
    void TearDown() override {
        fs::remove_all(dir);
        Headless::TearDown();
    }
    // Replaces the whole file with the given bytes; the tests use it to plant bad or foreign
    // content.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // These helpers ignore the return code, so a failed read shows up as 0 or an empty string.
    double number(int control) {
        double v = 0;
        GetCtrlVal(panel, control, &v);
        return v;
    }
    std::string text(int control) {
        std::string v;
        GetCtrlVal(panel, control, &v);
        return v;
    }
    int attr(int a) {
        int v = 0;
        GetPanelAttribute(panel, a, &v);
        return v;
    }
    fs::path dir;
    std::string file;
};

TEST_F(PanelState, RoundTripKeepsValuesGeometryAndOtherRecords) {
    SetCtrlVal(panel, MAIN_COUNT, 42);
    // Backslashes and quotes check that the text is escaped on save and read back unchanged.
    SetCtrlVal(panel, MAIN_NAME, "C:\\logs\\run \"7\".log");
    SetCtrlVal(panel, MAIN_LOG, 1);
    SetCtrlVal(panel, MAIN_MODE, 0);
    SetCtrlVal(panel, MAIN_CHOICE, 1);
    SetPanelAttribute(panel, ATTR_TOP, 120);
    SetPanelAttribute(panel, ATTR_LEFT, 33);
    SetPanelAttribute(panel, ATTR_WIDTH, 800);
    SetPanelAttribute(panel, ATTR_HEIGHT, 600);
    // Record 0 is written first, and saving record 2 of another panel into the same file keeps
    // record 0.
    ASSERT_EQ(SavePanelState(panel, file.c_str(), 0), 0) << GetUILastErrorText();
    const int other = LoadPanel(0, "test.uir", MAIN);
    SetCtrlVal(other, MAIN_COUNT, 9);
    ASSERT_EQ(SavePanelState(other, file.c_str(), 2), 0);

    DiscardPanel(panel);
    // A fresh panel starts with the resource values, and its ring needs the same two items again
    // before index 1 can be restored.
    panel = LoadPanel(0, "test.uir", MAIN);
    InsertListItem(panel, MAIN_CHOICE, -1, "100 Ohm");
    InsertListItem(panel, MAIN_CHOICE, -1, "1 kOhm");
    ASSERT_EQ(RecallPanelState(panel, file.c_str(), 0), 0) << GetUILastErrorText();
    EXPECT_EQ(number(MAIN_COUNT), 42);
    EXPECT_EQ(text(MAIN_NAME), "C:\\logs\\run \"7\".log");
    EXPECT_EQ(number(MAIN_LOG), 1);
    EXPECT_EQ(number(MAIN_MODE), 0);
    EXPECT_EQ(number(MAIN_CHOICE), 1);
    EXPECT_EQ(attr(ATTR_TOP), 120);
    EXPECT_EQ(attr(ATTR_LEFT), 33);
    EXPECT_EQ(attr(ATTR_WIDTH), 800);
    EXPECT_EQ(attr(ATTR_HEIGHT), 600);
    // Recalling record 2 into the same panel takes the other panel's count, 9.
    ASSERT_EQ(RecallPanelState(panel, file.c_str(), 2), 0);
    EXPECT_EQ(number(MAIN_COUNT), 9);
    EXPECT_EQ(RecallPanelState(panel, file.c_str(), 1), UIE_FileError); // no such record
    // Written through a temporary file that is gone afterwards.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PanelState, MissingOrUnreadableFileKeepsTheDefaults) {
    testing::internal::CaptureStderr();
    // A missing file is reported by the return code only.
    EXPECT_EQ(RecallPanelState(panel, file.c_str(), 0), UIE_FileError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // missing: silent

    // The bad contents are an empty file, a cut-off object, an array, records that are not a
    // table, binary bytes, and a record that is not an object.
    const char* bad[] = {
        "", "{", "[1,2]", "{\"records\": 5}", "\x01\x02garbage", "{\"records\": {\"0\": 7}}"};
    for (const char* content : bad) {
        write(content);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RecallPanelState(panel, file.c_str(), 0), UIE_FileError) << content;
        const std::string err = testing::internal::GetCapturedStderr();
        // The message is not checked for the last content; each of the other five must give
        // exactly one line naming the file.
        if (std::string(content) != "{\"records\": {\"0\": 7}}") {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << content;
            EXPECT_NE(err.find(file), std::string::npos);
        }
        // Each failed recall leaves the resource defaults: count 1 and text none.
        EXPECT_EQ(number(MAIN_COUNT), 1);
        EXPECT_EQ(text(MAIN_NAME), "none");
    }
    // Saving over an unreadable file replaces it with a good one.
    write("{");
    testing::internal::CaptureStderr();
    // A save does not need the old file to parse.
    EXPECT_EQ(SavePanelState(panel, file.c_str(), 0), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(RecallPanelState(panel, file.c_str(), 0), 0);
}

TEST_F(PanelState, ForeignRecordRestoresWhatMatchesByNumberAndKind) {
    // The record names panel OLD rather than the resource's IVPUI and is still applied, with its
    // entries matched one by one.
    write(R"({"records": {"0": {"panel": "OLD", "top": 77, "left": "x", "width": -5, "height": 1e9,
        "controls": [
          {"id": 3, "kind": "numeric", "value": 7},
          {"id": 4, "kind": "numeric", "value": 8},
          {"id": 5, "kind": "toggle", "value": "on"},
          {"id": 9, "kind": "check box"},
          {"id": 11, "kind": "ring", "value": 12},
          {"id": 99, "kind": "numeric", "value": 1},
          {"id": 2147483648, "kind": "numeric", "value": 1},
          "junk", 17, null,
          {"id": 10, "kind": "led", "value": 1}
        ]}}})");
    // The recall succeeds although much of the record is skipped.
    ASSERT_EQ(RecallPanelState(panel, file.c_str(), 0), 0);
    EXPECT_EQ(number(MAIN_COUNT), 7);   // same number and kind
    EXPECT_EQ(text(MAIN_NAME), "none"); // number 4 is a string here
    EXPECT_EQ(number(MAIN_LOG), 0);     // wrong value type
    EXPECT_EQ(number(MAIN_MODE), 1);    // no value
    EXPECT_EQ(number(MAIN_CHOICE), 0);  // index out of range
    // Control 10 exists as an LED and takes its value. Id 99 names no control, 2147483648 does not
    // fit an int, and the non-object entries are passed over.
    EXPECT_EQ(number(MAIN_LED), 1);
    // Top 77 is a valid number and is applied. Left is text, width is negative and height is huge,
    // so they keep the resource values 50, 520 and 430.
    EXPECT_EQ(attr(ATTR_TOP), 77);
    EXPECT_EQ(attr(ATTR_LEFT), 50); // resource geometry kept where the record is bad
    EXPECT_EQ(attr(ATTR_WIDTH), 520);
    EXPECT_EQ(attr(ATTR_HEIGHT), 430);
}

} // namespace
