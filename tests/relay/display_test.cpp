// The fault map: the block drawn for each relay, the banks drawn, the summary file and the
// fault summary, from a result grid filled by hand.
#include <filesystem>
#include <string>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "relay/display_matrix.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

namespace {

// Each case gives the flags, relay number, second flag word and isolation-row switch, and the cell
// expected for them. The flag word 12 draws "__", and a set second word adds "R" except on the
// isolation row. 13 draws "d*" only with the second word set and not on the isolation row, and a
// relay number of four digits widens the cell by one.
TEST(DisplayCell, EachFlagCombinationHasItsPicture) {
    struct Case {
        int flags, relay, flags2;
        bool row0;
        const char* picture;
    };
    const Case cases[] = {
        {0, 7, 0, false, "  K007 "},  {12, 7, 0, false, "__K007 "}, {12, 7, 1, false, "__K007R"},
        {28, 7, 0, false, "W*K007 "}, {16, 7, 1, false, "W*K007 "}, {13, 7, 1, false, "d*K007R"},
        {4, 7, 0, false, " *K007 "},  {13, 7, 0, false, " *K007 "}, {8, 1234, 0, false, " *K1234 "},
        {12, 7, 1, true, "__K007 "},  {13, 7, 1, true, " *K007 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_cell(c.flags, c.relay, c.flags2, c.row0), c.picture) << c.flags;
}

class Display : public RelayBench {
protected:
    // A KORA module of two cards, 3 columns by 2 rows, relays numbered 1, 2, ... per card.
    void kora_grid() {
        start_bare();
        usedRLXmodule = 51; // KM-247-2-x8: has isolation relays
        // The comma operator sets every kind switch, leaving isKORA as the only one on.
        isKORA = 1, isMATRIX = 0, isMUX = 0, isDUAL = 0, is992 = 0, isRcard = 0, isTRIBUTARY = 0;
        MAX_X = 3, MAX_Y = 2, MAX_DC = 2, MAX_SUB = 1;
        for (int d = 1; d <= 2; ++d) {
            for (int y = 1; y <= 2; ++y)
                for (int x = 1; x <= 3; ++x)
                    MATRIX[d][y][x] = {12, (y - 1) * 3 + x, 0, 0};
            for (int y = 1; y <= 2; ++y)
                MATRIX[d][0][y] = {12, 176 + y, 0, 0};
        }
        // 0 draws every card.
        disp_mode = 0;
    }
};

TEST_F(Display, DrawsEveryBankAndListsNothingWhenAllPassed) {
    kora_grid();
    MATRIX[2][2][3].flags = 0; // untested is not a fault
    EXPECT_EQ(step("display_matrix"), 1);
    // An untested relay draws without a marker and produces no summary text.
    EXPECT_EQ(results(), "");
    const std::string expected =
        "            __=ALL PASS     SPACE=UNTESTED     *=FAIL MARKER               \n" +
        std::string(75, '-') +
        "\n\nDaughtercard 1\nX        1      2      3    \n Y1:__K001 __K002 __K003 \n Y2:__K004 __K005 "
        "__K006 "
        "\nIsolationrelays\n__K177 __K178 "
        "\n\nDaughtercard 2\nX        1      2      3    \n         4      5      6   \n Y1:__K001 __K002 "
        "__K003 "
        "\n Y2:__K004 __K005   K006 \nIsolationrelays\n__K177 __K178 \n";
    EXPECT_EQ(console(), expected);
    // The step sets run_display_matrix to 1 once it has drawn.
    EXPECT_EQ(run_display_matrix, 1);
}

TEST_F(Display, PartlyTestedAndMixedRelaysCarryTheMarkerAndAreListed) {
    kora_grid();
    MATRIX[1][1][2].flags = 4;  // tested closed only
    MATRIX[2][2][1].flags = 13; // passed both, failed another check
    MATRIX[2][0][2].flags = 2;  // isolation relay
    EXPECT_EQ(step("display_matrix"), 1);
    const std::string picture = console();
    // Flags 4 and 13, and 2 on an isolation relay, each draw the " *" marker.
    EXPECT_NE(picture.find(" Y1:__K001  *K002 __K003 "), std::string::npos);
    EXPECT_NE(picture.find(" Y2: *K004 __K005 __K006 "), std::string::npos);
    EXPECT_NE(picture.find("__K177  *K178 "), std::string::npos);
    const std::string stars(76, '*');
    // Crosspoint and isolation faults are listed in separate blocks framed by 76 stars, with
    // unpadded relay numbers.
    EXPECT_EQ(
        results(),
        "\n\n" + stars +
            "\nFAULT SUMMARY\nduring test the following relays have been fault detected:\nDC1 K2\nDC2 K4"
            "\n\n" +
            stars +
            "\nFAULT SUMMARY ISOLATION RELAYS\nduring test the following relays have been fault "
            "detected:\nDC2 K178\n" +
            stars + "\n");
}

TEST_F(Display, OnlyTheSelectedCardsAreDrawn) {
    kora_grid();
    MATRIX[1][1][1].flags = 1;
    // Only card 2 is drawn, yet card 1's fault is still listed.
    disp_mode = 2;
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_EQ(console().find("Daughtercard 1"), std::string::npos);
    EXPECT_NE(console().find("Daughtercard 2"), std::string::npos);
    EXPECT_EQ(summary_lines(), std::vector<std::string>{"DC1 K1"});
}

TEST_F(Display, WhileLoggingThePictureAlsoGoesToTheSummaryFile) {
    kora_grid();
    const auto sum = dir / "results.sum";
    SetCtrlVal(UI_Handle, IVPUI_SUMFILENAME, sum.c_str());
    SetCtrlVal(UI_Handle, IVPUI_OVER_APPND, 0);
    // With logging off, no summary file is created.
    SetCtrlVal(UI_Handle, IVPUI_LOGONOFF, 0);
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_FALSE(std::filesystem::exists(sum));

    SetCtrlVal(UI_Handle, IVPUI_LOGONOFF, 1);
    EXPECT_EQ(step("display_matrix"), 1);
    std::string file = read_file(sum);
    const std::string head = "\n" + std::string(75, '-') + "\n";
    // The file opens with a newline and 75 dashes, followed by a header line, and from the legend
    // onwards it is exactly the console text.
    ASSERT_TRUE(file.starts_with(head));
    EXPECT_NE(file.find(" QV-RLX   Rev 2.4.2\n            __=ALL PASS"), std::string::npos);
    EXPECT_TRUE(file.ends_with("__K177 __K178 \n"));
    EXPECT_EQ(file.substr(file.find("            __=ALL")), console());

    // With OVER_APPND set to 1, the next picture is appended after the existing content, starting
    // with one more newline.
    SetCtrlVal(UI_Handle, IVPUI_OVER_APPND, 1);
    EXPECT_EQ(step("display_matrix"), 1);
    const std::string twice = read_file(sum);
    EXPECT_EQ(twice.substr(0, file.size()), file);
    EXPECT_TRUE(twice.substr(file.size()).starts_with("\n" + head));
}

TEST_F(Display, AnUnwritableSummaryFileStillDrawsAndSummarises) {
    kora_grid();
    MATRIX[1][1][1].flags = 1;
    // The directory does not exist, so the file cannot be opened. The step reports this in the
    // results and still draws and summarises.
    SetCtrlVal(UI_Handle, IVPUI_SUMFILENAME, (dir / "no" / "such" / "dir.sum").c_str());
    SetCtrlVal(UI_Handle, IVPUI_LOGONOFF, 1);
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_NE(console().find("Daughtercard 1"), std::string::npos);
    EXPECT_NE(results().find("could not be opened"), std::string::npos);
    EXPECT_EQ(summary_lines(), std::vector<std::string>{"DC1 K1"});
}

TEST_F(Display, ResistorCardsHaveNoFaultMap) {
    start_bare();
    isRcard = 1;
    ui_headless::AddPopupRule("error in function call", "ok");
    EXPECT_EQ(step("display_matrix"), 2);
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].text,
              "function not for resistor card modules applicable\n\n        TEST WILL ABORT");
    // isRcard is global and is cleared so that later tests see a KORA module again.
    isRcard = 0;
}

TEST_F(Display, AGridLargerThanTheTableIsCutNotOverrun) {
    kora_grid();
    // The sizes are far beyond the result table. The step must still return 1 and draw card 1.
    MAX_X = 100000, MAX_Y = 100, MAX_DC = 1000;
    disp_mode = 1;
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_NE(console().find("Daughtercard 1"), std::string::npos);
}

} // namespace
