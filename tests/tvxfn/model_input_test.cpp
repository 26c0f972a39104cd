// DMM inputs given in the bench file: the entry's "input" is read, checked, and connected.
#include "bench.h"
#include "fn_card.h"

#include <gtest/gtest.h>

using namespace tvxfn_test;

namespace {

// Wraps the input object in a minimal bench entry with family "A", so parseInput sees it as it
// would inside a bench file; the caller's text must be valid JSON or the parse throws.
bool parse(const std::string& input, tvxsim::CardInput& out, std::string& error) {
    return tvxsim::parseInput(nlohmann::json::parse(R"({"family": "A", "input": )" + input + "}"), out,
                              error);
}

using ModelInput = FnCard;

} // namespace

TEST(BenchInput, EntriesAreReadAndChecked) {
    tvxsim::CardInput in;
    std::string error;
    ASSERT_TRUE(parse(R"({"ac_volts": 1.5, "frequency": 400})", in, error)) << error;
    EXPECT_EQ(in.kind, tvxsim::CardInput::AcVolts);
    EXPECT_DOUBLE_EQ(in.frequency, 400);
    ASSERT_TRUE(parse(R"({"capacitance": 1e-9, "parallel_r": 1e8})", in, error)) << error;
    EXPECT_DOUBLE_EQ(in.parallelR, 1e8);
    ASSERT_TRUE(parse(R"({"inductance": 0.01, "q": 30})", in, error)) << error;
    EXPECT_DOUBLE_EQ(in.q, 30);
    // Refused: no kind, two kinds, a negative resistance, a string value, an array, a negative
    // frequency, and a second key beside resistance; each must also leave a message in error.
    for (const char* bad :
         {R"({})", R"({"resistance": 1, "dc_volts": 2})", R"({"resistance": -5})", R"({"dc_volts": "x"})",
          R"([1])", R"({"ac_volts": 1, "frequency": -1})", R"({"resistance": 1, "ohms": 2})"}) {
        error.clear();
        EXPECT_FALSE(parse(bad, in, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::vector<tvxsim::BenchCard> cards;
    // A current too large for a double makes readBenchText refuse the whole text.
    EXPECT_FALSE(tvxsim::readBenchText(R"({"dmms": [{"family": "A", "input": {"current": 1e400}}]})", "",
                                       cards, error));
    ASSERT_TRUE(
        tvxsim::readBenchText(R"({"dmms": [{"family": "A", "input": {"current": 0.01}}]})", "", cards, error))
        << error;
    EXPECT_EQ(cards.at(0).input.kind, tvxsim::CardInput::Current);
}

TEST_F(ModelInput, AFixedInputReplacesTheTerminals) {
    dmm.adc().setInputSource([] { return 5.0; });
    tvxsim::applyInput(*dmm.card, {tvxsim::CardInput::Resistance, 1500.0});
    ASSERT_EQ(DMMSetFuncRange(0, 24), 0);
    EXPECT_NEAR(read(), 1.5, 1e-6); // kOhm
    tvxsim::applyInput(*dmm.card, {tvxsim::CardInput::DcVolts, 1.25});
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    EXPECT_NEAR(read(), 1.25, 1e-6);
    tvxsim::applyInput(*dmm.card, {tvxsim::CardInput::AcVolts, 1.0, 60.0});
    ASSERT_EQ(DMMSetFuncRange(0, 6), 0);
    double f = 0;
    ASSERT_EQ(DMMReadFrequency(0, &f), 0);
    EXPECT_NEAR(f, 60.0, 1e-3);
}
