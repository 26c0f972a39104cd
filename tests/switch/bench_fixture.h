// A chassis loaded from JSON text, one module opened through the switch driver interface.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "qvsw/qvsw.h"
#include "switchbench/bench.h"

// One module at PXI1::5::INSTR, the resource that BenchFixture::load opens. extra is spliced in
// right after the model string, so it must begin with a comma, as in R"(, "daughter_cards": 3)".
inline std::string one_module(const std::string& model, const std::string& extra = "") {
    return R"({"modules": [{"resource": "PXI1::5::INSTR", "model": ")" + model + "\"" + extra + "}]}";
}

class BenchFixture : public ::testing::Test {
protected:
    // Loads the chassis and opens its first module.
    void load(const std::string& json) {
        ASSERT_EQ(qvbench::load_text(json), "");
        ASSERT_EQ(qvsw_init("PXI1::5::INSTR", 1, 1, &h), 0);
    }
    double reading() { return qvbench::dmm_reading(); }
    // An ASSERT inside a void helper returns only from the helper, so the test body carries on
    // after a failed switch call.
    void xp(int row, int column, int state, int sub = 1) {
        ASSERT_EQ(qvsw_setCrosspointState(h, sub, row, column, state), 0);
    }
    void ch(int sub, int channel, int state) { ASSERT_EQ(qvsw_setChannelState(h, sub, channel, state), 0); }
    void iso(int dc, int row, int action) {
        int state = 0;
        ASSERT_EQ(qvsw_operateSwitch(h, 1, QVSW_SWITCH_ISOLATION, dc, row, 1, action, &state), 0);
    }
    // Every test ends by reloading the demo bench, so the next test starts from it.
    void TearDown() override { qvbench::load("demo"); }

    int h = 0;
};

// Two resistances in parallel: par(100, 100) = 1 / (0.01 + 0.01) = 50.
inline double par(double a, double b) {
    return 1.0 / (1.0 / a + 1.0 / b);
}
