// Relay numbers of every topology, the Tributary relay names, and the limits of MATRIX.
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

namespace {

// Every test starts a headless UI whose unanswered popups take their default and are logged,
// empties that log, and rebuilds the catalogue.
class InitMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        InitCVIRTE(0, nullptr, UiBackend::Headless);
        ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::TakeDefault);
        ui_headless::ClearPopupLog();
        module_list();
    }
    // Writes the globals that init_matrix reads. sub and rcard have defaults, so a case that omits
    // them still resets values left by the previous case.
    void configure(int entry, int x, int y, int dc, int sub = 1, int rcard = 0) {
        usedRLXmodule = entry, MAX_X = x, MAX_Y = y, MAX_DC = dc, MAX_SUB = sub, isRcard = rcard;
    }
};

// One configuration and one cell MATRIX[d][row][column] with its expected number. Cases marked
// isolation look in row 0, an expected 0 means no relay there, and second reads relay2 instead of
// relay.
struct Case {
    int entry, x, y, dc, sub; // configuration
    int d, row, column;       // cell
    int relay;
    bool second = false; // relay2
};

TEST_F(InitMatrix, RelayNumbersFollowEachTopology) {
    const Case cases[] = {
        {51, 22, 8, 3, 1, 2, 3, 5, 35},        // 1: the simulation module's K35
        {51, 22, 8, 3, 1, 3, 0, 8, 184},       // 1: isolation relay of Y8
        {55, 24, 8, 1, 1, 1, 5, 9, 129},       // 2
        {55, 30, 8, 1, 1, 1, 1, 25, 0},        // 2: no relay above column 24
        {55, 24, 8, 1, 1, 1, 0, 1, 193},       // 2: isolation
        {38, 46, 8, 2, 1, 1, 1, 24, 2},        // 3
        {38, 46, 8, 2, 1, 2, 8, 46, 368},      // 3
        {61, 16, 1, 1, 1, 1, 1, 13, 1},        // 4
        {61, 16, 1, 1, 1, 2, 0, 1, 2527},      // 4: plane 2 even with one plane in use
        {61, 16, 1, 1, 1, 1, 0, 1, 2321},      // 4
        {16, 8, 1, 1, 1, 1, 1, 8, 13},         // 5
        {46, 44, 4, 1, 1, 1, 1, 23, 5},        // 6
        {46, 44, 4, 1, 1, 1, 0, 4, 181},       // 6
        {2, 16, 1, 1, 1, 1, 1, 16, 16},        // 7
        {49, 44, 4, 1, 1, 1, 0, 1, 177},       // 8
        {37, 92, 4, 1, 1, 1, 1, 47, 9},        // 9
        {37, 92, 4, 1, 1, 1, 4, 92, 368},      // 9
        {62, 16, 1, 1, 1, 1, 1, 13, 1},        // 10
        {20, 12, 4, 1, 2, 2, 4, 12, 48},       // 11: planes are the sub-units
        {36, 46, 8, 2, 1, 2, 0, 16, 384},      // 12: second bus isolation relay
        {42, 30, 8, 1, 1, 1, 8, 30, 240},      // 13
        {63, 10, 1, 1, 1, 1, 1, 10, 10},       // 14
        {22, 24, 4, 1, 1, 1, 4, 24, 96},       // 15
        {31, 32, 4, 1, 2, 2, 1, 1, 101},       // 16
        {30, 64, 1, 1, 1, 1, 2, 1, 33},        // 17: rows 1 to 4 whatever MAX_Y
        {30, 64, 4, 1, 1, 1, 4, 64, 228},      // 17
        {32, 55, 8, 2, 1, 1, 1, 24, 1},        // 18
        {32, 55, 8, 2, 1, 2, 1, 1, 0},         // 18: plane 1 only
        {64, 99, 1, 1, 1, 1, 1, 97, 99},       // 19
        {64, 99, 1, 1, 1, 1, 1, 99, 98},       // 19
        {64, 99, 1, 1, 1, 1, 0, 1, 97},        // 19
        {48, 11, 16, 1, 1, 1, 16, 11, 176},    // 20
        {48, 11, 16, 1, 1, 1, 0, 1, 0},        // 20: no isolation relays
        {27, 44, 4, 1, 1, 1, 4, 44, 176},      // 21
        {54, 32, 8, 1, 1, 1, 1, 1, 225},       // 22
        {54, 32, 8, 1, 1, 1, 0, 1, 264},       // 22
        {34, 8, 16, 1, 1, 1, 1, 12, 12},       // 23: columns 1 to 12 even below 12
        {34, 33, 16, 1, 1, 1, 16, 33, 528},    // 23
        {39, 24, 16, 1, 1, 1, 1, 1, 1},        // 24 examples
        {39, 24, 16, 1, 1, 1, 5, 18, 13},      // 24
        {39, 24, 16, 1, 1, 1, 16, 24, 432},    // 24
        {39, 23, 16, 1, 1, 1, 0, 16, 384},     // 24
        {33, 132, 4, 1, 1, 1, 4, 132, 528},    // 25
        {26, 44, 4, 1, 1, 1, 2, 1, 45},        // 26
        {59, 8, 1, 10, 10, 10, 1, 8, 118},     // 27
        {60, 4, 1, 20, 20, 20, 1, 4, 118},     // 28
        {65, 198, 1, 1, 1, 1, 1, 2, 81},       // 30: both columns of a pair
        {65, 198, 1, 1, 1, 1, 1, 193, 99},     // 30
        {65, 198, 1, 1, 1, 1, 1, 198, 98},     // 30
        {57, 55, 4, 2, 3, 1, 1, 28, 117},      // 31
        {57, 55, 4, 2, 3, 2, 0, 1, 113, true}, // 31: second isolation relay
        {35, 20, 4, 1, 1, 1, 2, 20, 53},       // 32
        {35, 20, 4, 1, 1, 1, 1, 11, 1},        // 32: fixed cells
        {29, 32, 8, 1, 1, 1, 8, 32, 256},      // 33
        {24, 32, 4, 1, 1, 1, 1, 17, 65},       // 34
    };
    // Each case reconfigures and rebuilds the whole matrix, so its result depends only on its own
    // row. The trace names entry and topology because the trailing comments give only the
    // topology.
    for (const auto& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + " topology " +
                     std::to_string(RLXmodules[c.entry].topology));
        configure(c.entry, c.x, c.y, c.dc, c.sub);
        init_matrix();
        const MatrixCell& cell = MATRIX[c.d][c.row][c.column];
        EXPECT_EQ(c.second ? cell.relay2 : cell.relay, c.relay);
    }
    // An empty log means that every configuration fitted MATRIX and had a defined table.
    EXPECT_TRUE(ui_headless::PopupLog().empty());
}

// A rebuild must clear the flags and also zero cells that only the earlier, larger configuration
// used: here three daughter-card planes drop to one.
TEST_F(InitMatrix, ClearsFlagsAndRebuildsEveryTime) {
    configure(51, 22, 8, 3);
    init_matrix();
    MATRIX[1][1][1].flags = 4, MATRIX[1][1][1].flags2 = 1, MATRIX[2][0][3].flags = 2;
    configure(27, 44, 4, 1);
    init_matrix();
    EXPECT_EQ(MATRIX[1][1][1].flags, 0);
    EXPECT_EQ(MATRIX[1][1][1].flags2, 0);
    EXPECT_EQ(MATRIX[2][0][3].flags, 0);
    EXPECT_EQ(MATRIX[2][1][1].relay, 0) << "the KORA planes are gone";
}

// Tributary names are indexed [sub-unit][channel]. A channel can list several relays, or "none"
// where it has none. verdict and groupVerdict start at -1, and the MATRIX relay numbers stay 0.
TEST_F(InitMatrix, TributaryRelayNames) {
    configure(67, 16, 1, 1, 5);
    init_matrix();
    const auto& names = tributary[0].relayName;
    EXPECT_STREQ(names[1][1], "K1, K2");
    EXPECT_STREQ(names[2][3], "K15, K16");
    EXPECT_STREQ(names[5][16], "K95, K96");
    EXPECT_STREQ(names[3][1], "K126, K125, K123, K119");
    EXPECT_STREQ(names[4][15], "K97"); // the one number of K97..K126 no other channel uses
    EXPECT_STREQ(names[4][16], "none");
    EXPECT_EQ(tributary[3].verdict[5][16], -1);
    EXPECT_EQ(tributary[6].groupVerdict[8], -1);
    EXPECT_EQ(MATRIX[1][1][1].relay, 0);
    // A rebuild for the 8-channel entry clears names beyond MAX_X to the empty string, unlike
    // "none", which is a real channel without relays.
    configure(66, 8, 1, 1, 5);
    init_matrix();
    EXPECT_STREQ(tributary[0].relayName[3][8], "K126");
    EXPECT_STREQ(tributary[0].relayName[4][1], "K110, K108, K104");
    EXPECT_STREQ(tributary[0].relayName[3][9], "");
}

// Sub-units 3 and 4 of the 16-channel module are two alike relay trees, K112..K126 and K97..K111:
// every channel of sub-unit 4 names sub-unit 3's relays less 15, and together they use every number.
TEST_F(InitMatrix, SixteenChannelTributaryTreesAreAlike) {
    // Worked case: channel 1 of sub-unit 3 is "K126, K125, K123, K119", so sub-unit 4 must read
    // "K111, K110, K108, K104".
    configure(67, 16, 1, 1, 5);
    init_matrix();
    const auto& names = tributary[0].relayName;
    std::set<int> used;
    for (int c = 1; c <= 16; ++c) {
        std::string shifted;
        std::istringstream relays(names[3][c]);
        // The comma split leaves a leading blank on later parts, so the number is read from just
        // after the K.
        for (std::string k; std::getline(relays, k, ',');) {
            // "none" is copied as a whole, so a channel without relays in sub-unit 3 must also be
            // "none" in sub-unit 4.
            if (k == "none") {
                shifted = k;
                break;
            }
            const int n = std::stoi(k.substr(k.find('K') + 1));
            used.insert(n);
            used.insert(n - 15);
            shifted += (shifted.empty() ? "K" : ", K") + std::to_string(n - 15);
        }
        EXPECT_EQ(names[4][c], shifted) << "channel " << c;
    }
    // Both n and n-15 are collected. Thirty distinct numbers from 97 to 126 is exactly that range,
    // with no gaps.
    EXPECT_EQ(used.size(), 30u);
    EXPECT_EQ(*used.begin(), 97);
    EXPECT_EQ(*used.rbegin(), 126);
}

// A resistor card (isRcard 1) gives no popup at all, while digital I/O (entry 19, topology 0) gets
// the undefined-table message.
TEST_F(InitMatrix, UndefinedTopologyAndResistorCards) {
    configure(70, 1, 1, 1, 3, 1); // resistor card: nothing to number, no message
    init_matrix();
    EXPECT_TRUE(ui_headless::PopupLog().empty());
    configure(19, 32, 1, 1); // digital I/O
    init_matrix();
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].title, "Init Matrix");
    EXPECT_EQ(ui_headless::PopupLog()[0].text, "given lookup table not defined");
}

// For each oversize dimension, matrix_limits_error names it, init_matrix shows that same text as
// its only popup, and cell [1][1][1] stays unnumbered.
TEST_F(InitMatrix, AModuleLargerThanTheMatrixIsRefused) {
    struct Limit {
        int entry, x, y, dc, sub;
        const char* what;
    };
    const Limit limits[] = {
        {51, 22, 17, 3, 1, "17 rows"},           {33, 600, 4, 1, 1, "600 columns"},
        {51, 22, 8, 21, 1, "21 daughter cards"}, {20, 12, 4, 1, 24, "24 sub-units"},
        {67, 24, 1, 1, 5, "24 channels"},
    };
    for (const auto& l : limits) {
        configure(l.entry, l.x, l.y, l.dc, l.sub);
        std::string why = matrix_limits_error();
        EXPECT_NE(why.find(l.what), std::string::npos) << why;
        // The log is cleared before each init_matrix, so the size check counts only this case's
        // popup.
        ui_headless::ClearPopupLog();
        init_matrix();
        ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
        EXPECT_EQ(ui_headless::PopupLog()[0].text, why);
        EXPECT_EQ(MATRIX[1][1][1].relay, 0) << "nothing numbered";
    }
    // A configuration within every limit gives the empty string.
    configure(51, 22, 8, 3);
    EXPECT_EQ(matrix_limits_error(), "");
}

} // namespace
