// The card model with the driver opened on it, and what the further-function tests look at.
#pragma once

#include "bench_card.h"
#include "further.h"

#include <gtest/gtest.h>

#include <tolvex/tolvex_further.h>

namespace tvxfn_test {

using tvxread_test::BenchCard;
using tvxread_test::CardSetup;

// The internal sensor constant of the test record ("temp" 0.13, held times 4).
inline constexpr double kRecordTemp = 0.52;

class FnCard : public testing::Test {
protected:
    explicit FnCard(CardSetup setup = {}) : dmm(setup) {}
    void SetUp() override {
        ASSERT_EQ(dmm.initStatus, 0);
        tvxsim::AdcCalibration cal = dmm.adc().calibration();
        cal.temp = kRecordTemp;
        dmm.adc().setCalibration(cal);
    }
    tvxsim::CardExtras& extras() { return tvxsim::extrasOf(*dmm.card); }
    tvxsim::TvxMcu& mcu() { return dmm.card->mcu(); }
    double read(int expect = 0) {
        double v = -99;
        EXPECT_EQ(DMMRead(0, &v), expect);
        return v;
    }
    BenchCard dmm;
};

} // namespace tvxfn_test
