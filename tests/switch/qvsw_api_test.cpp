// The switch driver interface: simulation handle, statuses and their texts, identification.
#include <cstring>
#include <vector>

#include "bench_fixture.h"

namespace {

// Handle 0 answers every call with 0 and zeroes or empties the outputs checked here. The 7s and
// "x" make that zeroing visible.
TEST(QvswApi, HandleZeroIsAcceptedAndDoesNothing) {
    int v = 7, a = 7, b = 7;
    double d = 7;
    uint32_t pattern[4] = {7, 7, 7, 7};
    char id[QVSW_CARD_ID_LEN] = "x";
    EXPECT_EQ(qvsw_reset(0), 0);
    EXPECT_EQ(qvsw_clearCard(0), 0);
    EXPECT_EQ(qvsw_clearSub(0, 3), 0);
    EXPECT_EQ(qvsw_setCrosspointState(0, 1, 1, 1, 1), 0);
    EXPECT_EQ(qvsw_setChannelState(0, 1, 1, 1), 0);
    EXPECT_EQ(qvsw_operateSwitch(0, 1, 2, 1, 1, 1, 2, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(qvsw_getCardId(0, id), 0);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(qvsw_getSubCounts(0, &a, &b), 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(qvsw_getChannelPattern(0, 1, pattern), 0);
    EXPECT_EQ(qvsw_resSetResistance(0, 1, 0, 100.0), 0);
    EXPECT_EQ(qvsw_resGetResistance(0, 1, &d), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(qvsw_close(0), 0);
}

TEST(QvswApi, IdentificationAndSubUnitsOfTheDemoKora) {
    // The demo bench holds six resources, indexed from 0, so index 6 is out of range.
    ASSERT_EQ(qvbench::load("demo"), "");
    int count = 0;
    ASSERT_EQ(qvsw_findResources(&count), 0);
    EXPECT_EQ(count, 6);
    char name[QVSW_RESOURCE_LEN];
    EXPECT_EQ(qvsw_getResourceName(6, name, sizeof name), QVSW_ERR_BAD_INDEX);
    ASSERT_EQ(qvsw_getResourceName(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "PXI0::10::INSTR");

    int h = 0;
    ASSERT_EQ(qvsw_init(name, 1, 1, &h), 0);
    char id[QVSW_CARD_ID_LEN];
    ASSERT_EQ(qvsw_getCardId(h, id), 0);
    // The card id is a maker field of QVSW_MAKER_FIELD_LEN characters ending in a comma, followed
    // by model, serial and version.
    EXPECT_EQ(std::string(id).substr(QVSW_MAKER_FIELD_LEN), "KM-247-2,472001,2.1");
    EXPECT_EQ(id[QVSW_MAKER_FIELD_LEN - 1], ',');
    int type = 0, rows = 0, columns = 0, dcs = 0, in = 0, out = 0;
    // The demo KORA's sub-unit 1 is a matrix of 8 rows by 66 columns over 3 daughter cards. Its
    // second count is 1.
    ASSERT_EQ(qvsw_getSubInfo(h, 1, 1, &type, &rows, &columns), 0);
    EXPECT_EQ(type, QVSW_TYPE_MATRIX);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(columns, 66);
    ASSERT_EQ(qvsw_getSubAttribute(h, 1, 1, QVSW_ATTR_DAUGHTER_CARDS, &dcs), 0);
    EXPECT_EQ(dcs, 3);
    ASSERT_EQ(qvsw_getSubCounts(h, &in, &out), 0);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(qvsw_close(h), 0);
    // A closed handle is refused, so closing twice reports BAD_HANDLE instead of succeeding.
    EXPECT_EQ(qvsw_close(h), QVSW_ERR_BAD_HANDLE);
}

TEST(QvswApi, RelayOperationsAndTheirRefusals) {
    ASSERT_EQ(qvbench::load("demo"), "");
    int h = 0, state = 0;
    ASSERT_EQ(qvsw_init("PXI0::10::INSTR", 1, 1, &h), 0);
    EXPECT_EQ(qvsw_setCrosspointState(h, 1, 3, 40, 1), 0);
    EXPECT_EQ(qvsw_getCrosspointState(h, 1, 3, 40, &state), 0);
    EXPECT_EQ(state, 1);
    // Crosspoint 2 of segment 2 row 1 is column 24, row 1.
    EXPECT_EQ(qvsw_operateSwitch(h, 1, QVSW_SWITCH_SEGMENT_XPOINT, 2, 2, 1, QVSW_ACTION_CLOSE, &state), 0);
    EXPECT_EQ(qvsw_getCrosspointState(h, 1, 1, 24, &state), 0);
    EXPECT_EQ(state, 1);
    // Clearing sub-unit 1 opens the crosspoint set at row 3, column 40.
    EXPECT_EQ(qvsw_clearSub(h, 1), 0);
    EXPECT_EQ(qvsw_getCrosspointState(h, 1, 3, 40, &state), 0);
    EXPECT_EQ(state, 0);
    struct Refusal {
        int status, expected;
    };
    // The statuses are captured in list order while the vector is built and compared afterwards.
    // Each call breaks a single rule: sub-unit 2 does not exist, row 9 > 8, column 67 > 66, state
    // 2 is not 0 or 1, a channel call on a matrix.
    const std::vector<Refusal> refusals = {
        {qvsw_setCrosspointState(h, 2, 1, 1, 1), QVSW_ERR_BAD_SUBUNIT},
        {qvsw_setCrosspointState(h, 1, 9, 1, 1), QVSW_ERR_BAD_ROW},
        {qvsw_setCrosspointState(h, 1, 1, 67, 1), QVSW_ERR_BAD_COLUMN},
        {qvsw_setCrosspointState(h, 1, 1, 1, 2), QVSW_ERR_BAD_STATE},
        {qvsw_setChannelState(h, 1, 1, 1), QVSW_ERR_WRONG_TYPE},
        {qvsw_operateSwitch(h, 1, QVSW_SWITCH_ISOLATION, 4, 1, 1, 2, &state), QVSW_ERR_BAD_SEGMENT},
        {qvsw_operateSwitch(h, 1, QVSW_SWITCH_ISOLATION, 1, 9, 1, 2, &state), QVSW_ERR_BAD_SWITCH},
        {qvsw_operateSwitch(h, 1, 5, 1, 1, 1, 2, &state), QVSW_ERR_BAD_FUNCTION},
        {qvsw_resSetResistance(h, 1, 0, 10.0), QVSW_ERR_WRONG_TYPE},
        {qvsw_getCrosspointState(h, 1, 1, 1, nullptr), QVSW_ERR_NULL_POINTER},
        {qvsw_init("PXI9::9::INSTR", 1, 1, &state), QVSW_ERR_NO_RESOURCE},
        {qvsw_clearCard(12345), QVSW_ERR_BAD_HANDLE},
    };
    // Expected values sit beside each call, so a failing line shows which refusal changed.
    for (const auto& r : refusals)
        EXPECT_EQ(r.status, r.expected);
    qvsw_close(h);
}

TEST(QvswApi, ResistorCardValuesAndCalibrationStore) {
    ASSERT_EQ(qvbench::load("demo"), "");
    int h = 0;
    // 300 lies above the card's range and is refused, but 0 is accepted as the short of point 0
    // even though it lies below.
    ASSERT_EQ(qvsw_init("PXI0::15::INSTR", 1, 1, &h), 0); // KM-958-3: 90 to 250 ohm
    EXPECT_EQ(qvsw_resSetResistance(h, 1, 0, 300.0), QVSW_ERR_RES_VALUE);
    EXPECT_EQ(qvsw_resSetResistance(h, 1, 0, 0.0), 0); // the short of point 0
    EXPECT_EQ(qvsw_resSetResistance(h, 1, 0, 95.5), 0);
    double v = 0, lo = 0, hi = 0, pc = 0, ohm = 0;
    // The value set is read back exactly, and resGetInfo reports a step of 0.1 in pc.
    EXPECT_EQ(qvsw_resGetResistance(h, 1, &v), 0);
    EXPECT_EQ(v, 95.5);
    EXPECT_EQ(qvsw_resGetInfo(h, 1, &lo, &hi, &pc, &ohm), 0);
    EXPECT_EQ(pc, 0.1);
    std::vector<double> values(30, 1.5), back(30, 0.0);
    // Thirty values written to the user store of sub-unit 2 at offset 0 come back unchanged. Store
    // 2 is refused, and so is a read at offset 60.
    EXPECT_EQ(qvsw_writeCalibrationFP(h, 2, QVSW_STORE_USER, 0, 30, values.data()), 0);
    EXPECT_EQ(qvsw_readCalibrationFP(h, 2, QVSW_STORE_USER, 0, 30, back.data()), 0);
    EXPECT_EQ(back, values);
    EXPECT_EQ(qvsw_readCalibrationFP(h, 2, 2, 0, 1, back.data()), QVSW_ERR_BAD_STORE);
    EXPECT_EQ(qvsw_readCalibrationFP(h, 2, 0, 60, 10, back.data()), QVSW_ERR_BAD_OFFSET);
    // Calibration points are accepted up to 29 and refused from 30.
    EXPECT_EQ(qvsw_setCalibrationPoint(h, 1, 29), 0);
    EXPECT_EQ(qvsw_setCalibrationPoint(h, 1, 30), QVSW_ERR_BAD_CAL_POINT);
    int year = 0, day = 0, interval = 0;
    // Only the interval is compared exactly. The year comes from the date when the write happened,
    // so it is checked only from below.
    EXPECT_EQ(qvsw_writeCalibrationDate(h, 1, QVSW_STORE_USER, 180), 0);
    EXPECT_EQ(qvsw_readCalibrationDate(h, 1, QVSW_STORE_USER, &year, &day, &interval), 0);
    EXPECT_GE(year, 2024);
    EXPECT_EQ(interval, 180);
    qvsw_close(h);
}

// Every listed status must get its own text of more than five characters, never the unknown-status
// fallback, and handle 0 is enough to ask.
TEST(QvswApi, EveryStatusHasAText) {
    for (int status :
         {QVSW_SUCCESS,         QVSW_ERR_NO_DRIVER,    QVSW_ERR_BAD_HANDLE,    QVSW_ERR_NO_RESOURCE,
          QVSW_ERR_BAD_SUBUNIT, QVSW_ERR_BAD_ROW,      QVSW_ERR_BAD_COLUMN,    QVSW_ERR_BAD_CHANNEL,
          QVSW_ERR_BAD_STATE,   QVSW_ERR_NULL_POINTER, QVSW_ERR_WRONG_TYPE,    QVSW_ERR_BAD_ATTRIBUTE,
          QVSW_ERR_BAD_SEGMENT, QVSW_ERR_BAD_SWITCH,   QVSW_ERR_BAD_FUNCTION,  QVSW_ERR_BAD_ACTION,
          QVSW_ERR_BAD_STORE,   QVSW_ERR_BAD_OFFSET,   QVSW_ERR_BAD_CAL_POINT, QVSW_ERR_BUSY,
          QVSW_ERR_SESSIONS,    QVSW_ERR_BENCH,        QVSW_ERR_BAD_MODE,      QVSW_ERR_BAD_INDEX,
          QVSW_ERR_RES_VALUE}) {
        char text[QVSW_MESSAGE_LEN] = "";
        EXPECT_EQ(qvsw_error_message(0, status, text), 0);
        EXPECT_GT(std::strlen(text), 5u);
        EXPECT_EQ(std::string(text).find("unknown switch driver status"), std::string::npos) << status;
    }
    char text[QVSW_MESSAGE_LEN];
    // An unlisted status yields the fallback with eight hex digits: 0x1234 becomes 0x00001234.
    qvsw_error_message(0, 0x1234, text);
    EXPECT_STREQ(text, "unknown switch driver status 0x00001234");
}

} // namespace
