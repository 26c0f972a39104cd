// The temperature family through the exports: units, thermocouple type and cold junction, the
// external sensor, thermocouple, RTD and internal-sensor readings on the card model.
#include "fn_card.h"
#include "rtd.h"
#include "thermocouple.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tvxfn_test;

namespace {

class Temperature : public FnCard {
protected:
    // EMF in volts at the terminals for a junction at t with the cold junction at cj.
    static double terminalVolts(char type, double t, double cj) {
        double mv = 0, mvCj = 0;
        tolcore::thermocoupleEmf(type, t, mv);
        tolcore::thermocoupleEmf(type, cj, mvCj);
        return (mv - mvCj) * 1e-3;
    }
};

} // namespace

TEST_F(Temperature, ColdJunctionLimitsAndUnits) {
    ASSERT_EQ(DMMSetFuncRange(0, 81), 0);
    ASSERT_EQ(DMMSetCJTemp(0, 25.0), 0);
    dmm.adc().setInput(0.0);
    EXPECT_NEAR(read(), 25.0, 0.05); // no EMF: the junction is at the cold junction's temperature

    EXPECT_EQ(DMMSetCJTemp(0, 61.0), 113);
    EXPECT_EQ(DMMSetCJTemp(0, -10.5), 112);
    EXPECT_NEAR(read(), 25.0, 0.05); // refused: the cold junction stays where it was
    EXPECT_EQ(DMMSetCJTemp(0, 60.0), 0);
    EXPECT_EQ(DMMSetCJTemp(0, -10.0), 0);

    EXPECT_EQ(DMMSetTempUnits(0, 'X'), 110);
    ASSERT_EQ(DMMSetTempUnits(0, 'F'), 0);
    EXPECT_EQ(DMMSetCJTemp(0, 131.0), 0);   // 55 C
    EXPECT_NEAR(read(), 131.0, 0.5);        // type K's short cold-junction set is 11 uV low at 55 C
    EXPECT_EQ(DMMSetCJTemp(0, 141.0), 113); // 60.6 C
    char text[64] = {};
    EXPECT_GT(DMMReadStr(0, text), 0);
    EXPECT_NE(std::strstr(text, "\xB0"
                                "F "),
              nullptr)
        << text;
    ASSERT_EQ(DMMSetTempUnits(0, 'C'), 0);
    EXPECT_GT(DMMReadStr(0, text), 0);
    EXPECT_NE(std::strstr(text, "\xB0"
                                "C "),
              nullptr)
        << text;
}

TEST_F(Temperature, ThermocoupleTypeLetters) {
    EXPECT_EQ(DMMSetTCType(0, 'K'), 0);
    EXPECT_EQ(DMMGetTCType(0), 'K');
    EXPECT_EQ(DMMSetTCType(0, 'A'), 114);
    EXPECT_EQ(DMMSetTCType(0, 'U'), 114);
    EXPECT_EQ(DMMGetTCType(0), 'K');
    // Inside B..T but no type: kept, and refused.
    EXPECT_EQ(DMMSetTCType(0, 'C'), 114);
    EXPECT_EQ(DMMGetTCType(0), 'C');
    EXPECT_EQ(DMMSetCJTemp(0, 20.0), 114);
    for (char type : {'B', 'E', 'J', 'K', 'N', 'R', 'S', 'T'})
        EXPECT_EQ(DMMSetTCType(0, type), 0) << type;
}

// Each type read through the card: the terminal EMF of a junction at t with the cold junction at
// 25 C reads t (the A/D resolves about 0.1 uV on the thermocouple path).
TEST_F(Temperature, ThermocoupleReadingsOfEachType) {
    struct Case {
        char type;
        double t;
    };
    constexpr Case kCases[] = {{'B', 1200}, {'E', -150}, {'E', 700}, {'J', 400}, {'K', -100}, {'K', 1000},
                               {'N', 900},  {'R', 1500}, {'S', 300}, {'T', 200}, {'T', -180}};
    ASSERT_EQ(DMMSetFuncRange(0, 81), 0);
    for (const auto& c : kCases) {
        ASSERT_EQ(DMMSetTCType(0, c.type), 0);
        ASSERT_EQ(DMMSetCJTemp(0, 25.0), 0);
        dmm.adc().setInput(terminalVolts(c.type, c.t, 25.0));
        EXPECT_NEAR(read(), c.t, 0.05) << c.type << " " << c.t;
    }
    // Beyond the type's range: over-range.
    ASSERT_EQ(DMMSetTCType(0, 'T'), 0);
    dmm.adc().setInput(0.03);
    EXPECT_EQ(read(116), 1e12);
}

TEST_F(Temperature, ExternalColdJunctionSensor) {
    ASSERT_EQ(DMMSetFuncRange(0, 81), 0);
    ASSERT_EQ(DMMSetSensorParams(0, 0.1, 0.01, 0.0), 0);
    dmm.adc().setInput(0.1 + 0.01 * 30.0); // 30 C on the sensor line
    double t = 0;
    ASSERT_EQ(DMMReadCJTemp(0, &t), 0);
    EXPECT_NEAR(t, 30.0, 0.01);
    EXPECT_EQ(DMMGetFuncRange(0), 81); // the thermocouple range is back
    ASSERT_EQ(DMMGetCJTemp(0, &t), 0);
    EXPECT_NEAR(t, 30.0, 0.01);
    dmm.adc().setInput(0.0);
    EXPECT_NEAR(read(), 30.0, 0.05); // the measured cold junction is the one in use

    dmm.adc().setInput(0.1 + 0.01 * 70.0); // beyond 60 C
    EXPECT_EQ(DMMReadCJTemp(0, &t), 113);
    dmm.adc().setInput(2.5);
    EXPECT_EQ(DMMReadCJTemp(0, &t), 116);
    EXPECT_EQ(DMMReadCJTemp(0, nullptr), 110);
    EXPECT_EQ(DMMSetSensorParams(18, 0, 1, 0), 110);
    EXPECT_EQ(DMMSetSensorParams(5, 0, 1, 0), 0); // no initialisation needed
}

TEST_F(Temperature, RtdCurves) {
    struct Case {
        int code;
        tolcore::RtdCurve curve;
        double r0, t;
    };
    constexpr Case kCases[] = {
        {52, tolcore::RtdCurve::Pt385, 100, 100},  {52, tolcore::RtdCurve::Pt385, 100, -150},
        {53, tolcore::RtdCurve::Pt3916, 100, 400}, {54, tolcore::RtdCurve::Pt3916, 1000, 50},
        {55, tolcore::RtdCurve::Pt3926, 500, 250}, {56, tolcore::RtdCurve::Copper427, 10, 120}};
    for (const auto& c : kCases) {
        ASSERT_EQ(DMMSetFuncRange(0, c.code), 0);
        ASSERT_EQ(DMMSetRTD(0, c.r0), 0) << c.code;
        dmm.adc().setInput(c.r0 * tolcore::rtdRatio(c.curve, c.t));
        EXPECT_NEAR(read(), c.t, 0.05) << c.code << " " << c.r0 << " " << c.t;
    }
    // The IEC table's 138.51 ohm is 100 C on a Pt100.
    ASSERT_EQ(DMMSetFuncRange(0, 52), 0);
    ASSERT_EQ(DMMSetRTD(0, 100), 0);
    dmm.adc().setInput(138.51);
    EXPECT_NEAR(read(), 100.0, 0.02);
    // Relative: the temperature of the reference is taken off.
    ASSERT_EQ(DMMSetRelative(0, 1), 0);
    dmm.adc().setInput(100 * tolcore::rtdRatio(tolcore::RtdCurve::Pt385, 110));
    EXPECT_NEAR(read(), 10.0, 0.03);
    ASSERT_EQ(DMMSetRelative(0, 0), 0);

    EXPECT_EQ(DMMSetRTD(0, 0.3), 110);   // below 2 ohms at the top of the curve
    EXPECT_EQ(DMMSetRTD(0, 10000), 110); // beyond 33 kohm
    ASSERT_EQ(DMMSetFuncRange(0, 23), 0);
    EXPECT_EQ(DMMSetRTD(0, 100), 119);
}

TEST_F(Temperature, InternalSensor) {
    ASSERT_EQ(DMMSetFuncRange(0, 43), 0);
    dmm.adc().setChipTemperature(41.5);
    EXPECT_NEAR(read(), 41.5, 0.05);
    ASSERT_EQ(DMMSetTempUnits(0, 'F'), 0);
    EXPECT_NEAR(read(), 41.5 * 1.8 + 32, 0.1);
    double offset = 0;
    ASSERT_EQ(GetOffset(0, &offset), 0);
    EXPECT_NEAR(offset, 0.13, 1e-12); // reported as the file holds it
}
