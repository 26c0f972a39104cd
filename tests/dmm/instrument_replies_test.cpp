// Readings the SCPI drivers must refuse, from an installed VISA library whose instrument answers
// every read with the name it was opened under: a reply that is no finite reading of the
// instrument's range is an interpretation error, never a reading.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "dmm/hp34401a.h"
#include "ke2015/ke2015.h"
#include "visa/visa.h"

namespace {

class InstrumentReplies : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QVRLX_VISA_LIBRARY", FAKE_VISA, 1);
        qvvisa::reset_backend();
    }
    void TearDown() override {
        unsetenv("QVRLX_VISA_LIBRARY");
        qvvisa::reset_backend();
    }
};

TEST_F(InstrumentReplies, AgilentRefusesReadingsThatAreNoNumber) {
    for (const char* reply : {"-INF", "INF", "nan", "+1.00123450E502", "+1.0E+02 x", ""}) {
        ViSession vi = VI_NULL;
        ASSERT_EQ(hp34401a_init(reply, 0, 1, &vi), VI_SUCCESS) << reply;
        double value = 0;
        EXPECT_EQ(hp34401a_singleMeas(vi, &value), HP34401A_ERROR_INTERPRET) << reply;
        hp34401a_close(vi);
    }
    ViSession vi = VI_NULL;
    ASSERT_EQ(hp34401a_init("-1.5E+02", 0, 1, &vi), VI_SUCCESS);
    double value = 0;
    EXPECT_EQ(hp34401a_singleMeas(vi, &value), VI_SUCCESS);
    EXPECT_EQ(value, -150.0);
    hp34401a_close(vi);
}

TEST_F(InstrumentReplies, KeithleyRefusesReadingsBeyondItsRange) {
    // The name carries KEITHLEY after the reading so that the identity check passes.
    for (const char* reply : {"1e39,KEITHLEY", "-3.5e38,KEITHLEY", "-inf,KEITHLEY"}) {
        int vi = 0;
        ASSERT_EQ(Ke2015_Init(reply, 1, &vi), VI_SUCCESS) << reply;
        std::int32_t count = 0;
        float reading = 0;
        EXPECT_EQ(Ke2015_Read(vi, &count, &reading), KE2015_ERROR_INTERPRET) << reply;
        EXPECT_EQ(count, 0) << reply;
        Ke2015_close(vi);
    }
    int vi = 0;
    ASSERT_EQ(Ke2015_Init("+9.9E37,KEITHLEY", 1, &vi), VI_SUCCESS);
    std::int32_t count = 0;
    float reading = 0;
    EXPECT_EQ(Ke2015_Read(vi, &count, &reading), VI_SUCCESS) << "the instrument's overflow is a reading";
    EXPECT_FLOAT_EQ(reading, 9.9e37f);
    Ke2015_close(vi);
}

} // namespace
