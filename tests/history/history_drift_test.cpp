// Baselines and drift over real recorded runs: the warning comes on the run whose rise crosses
// the threshold, not one run earlier, a repair marked as the new baseline ends it, and a history
// read ahead counts what changed before the check.
#include <gtest/gtest.h>
#include <ostream>

#include "history/history_drift.h"
#include "history/history_store.h"
#include "history_test_support.h"
#include "sample_runs.h"

namespace {

using DriftTest = HistoryTest;

// Contact path 1 reads 0.5 ohm for three runs, then rises 0.1 ohm per run; limit 2 ohm. The
// default threshold is a quarter of the 1.5 ohm margin, 0.375 ohm: 0.8 is under it, 0.9 over.
TEST_P(DriftTest, WarnedOnTheRunWhereTheRiseCrossesTheThresholdAndNotBefore) {
    auto db = open();
    const DriftSettings settings;
    for (int run = 1; run <= 8; ++run) {
        SampleRunShape s;
        s.started_at = 1.8e9 + run * 3600;
        s.rise_on_first = run <= 3 ? 0 : 0.1 * (run - 3);
        const HistoryRun r = sample_run(s);
        const auto warnings = find_run_drift(*db, r, settings); // judged before it is recorded
        if (run < 7) {
            EXPECT_TRUE(warnings.empty())
                << "run " << run << " warned at " << r.readings[0].reading << " ohm";
        } else {
            ASSERT_EQ(warnings.size(), 1u) << "run " << run;
            const DriftWarning& w = warnings[0];
            EXPECT_EQ(w.relays, "K1");
            EXPECT_EQ(w.label, sample_contact_label(0));
            EXPECT_NEAR(w.a.baseline, 0.5, 1e-9);
            EXPECT_NEAR(w.a.now, 0.5 + 0.1 * (run - 3), 1e-9);
            EXPECT_DOUBLE_EQ(w.a.limit, 2.0);
            EXPECT_NEAR(w.a.runs_left, run == 7 ? 11 : 10, 0) << "0.1 ohm per run to the limit";
            const std::string text = drift_warning_text(warnings);
            EXPECT_NE(text.find("RELAY DRIFT WARNINGS"), std::string::npos);
            EXPECT_NE(text.find("K1 "), std::string::npos) << text;
        }
        ASSERT_TRUE(record_history_run(*db, r));
        // Judged again after recording, the answer is the same.
        EXPECT_EQ(find_module_drift(*db, "SN1001", settings).size(), run < 7 ? 0u : 1u) << "run " << run;
    }
}

TEST_P(DriftTest, ARunMarkedAsTheNewBaselineAfterARepairEndsTheWarning) {
    auto db = open();
    std::string last;
    for (int run = 1; run <= 8; ++run) {
        SampleRunShape s;
        s.started_at = 1.8e9 + run * 3600;
        s.rise_on_first = run <= 3 ? 0 : 0.1 * (run - 3);
        const HistoryRun r = sample_run(s);
        ASSERT_TRUE(record_history_run(*db, r));
        last = r.uuid;
    }
    ASSERT_EQ(find_module_drift(*db, "SN1001", {}).size(), 1u);
    ASSERT_TRUE(mark_history_baseline(*db, last, ""));
    EXPECT_TRUE(find_module_drift(*db, "SN1001", {}).empty());
    EXPECT_FALSE(mark_history_baseline(*db, "no-such-run", ""));
}

// The history read ahead while a run is under way goes stale when the database changes before
// the run ends; the check must judge as if it had read everything then. Path 1 of the judged run
// reads 0.9 ohm: drift against a baseline of 0.5 ohm, the median of the module's first three
// runs (the judged run among them), and no baseline with fewer.
enum class Meanwhile { Nothing, AnotherStationRecordsARun, LastRunMarkedAsBaseline, FirstRunDeleted };
struct ReadAheadCase {
    const char* name;
    std::vector<double> before; // path 1 in the runs recorded before the read-ahead
    Meanwhile change;
    bool warned;
};

TEST_P(DriftTest, AHistoryReadAheadCountsWhatChangedBeforeTheCheck) {
    const ReadAheadCase cases[] = {
        {"nothing changed", {0.5, 0.5}, Meanwhile::Nothing, true},
        {"the second baseline run comes from another station",
         {0.5},
         Meanwhile::AnotherStationRecordsARun,
         true},
        {"a repair at 0.8 ohm becomes the baseline",
         {0.5, 0.5, 0.5, 0.6, 0.7, 0.8},
         Meanwhile::LastRunMarkedAsBaseline,
         false},
        {"a baseline run is deleted", {0.5, 0.5}, Meanwhile::FirstRunDeleted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target = fresh_target();
        auto db = open();
        std::vector<std::string> recorded;
        SampleRunShape s;
        for (double ohms : c.before) {
            s.started_at += 3600;
            s.rise_on_first = ohms - s.contact_ohms;
            const HistoryRun r = sample_run(s);
            ASSERT_TRUE(record_history_run(*db, r));
            recorded.push_back(r.uuid);
        }
        DriftReadAhead ahead;
        read_drift_ahead(*db, s.serial, {}, &ahead);
        switch (c.change) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::AnotherStationRecordsARun: {
            SampleRunShape other = s;
            other.station = "bench-2";
            other.started_at += 1800;
            other.rise_on_first = 0;
            ASSERT_TRUE(record_history_run(*open(), sample_run(other)));
            break;
        }
        case Meanwhile::LastRunMarkedAsBaseline:
            ASSERT_TRUE(mark_history_baseline(*open(), recorded.back(), ""));
            break;
        case Meanwhile::FirstRunDeleted:
            delete_history_run(*open(), recorded.front());
            break;
        }
        s.started_at += 3600;
        s.rise_on_first = 0.4;
        const HistoryRun judged = sample_run(s);
        EXPECT_EQ(find_run_drift(*db, judged, {}, &ahead).size(), c.warned ? 1u : 0u);
        EXPECT_EQ(find_run_drift(*db, judged, {}).size(), c.warned ? 1u : 0u) << "read afresh";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DriftTest, ::testing::Values("sqlite", "postgresql"), backend_name);

struct AssessCase {
    const char* name;
    std::vector<double> readings; // oldest first; limit 2 ohm; all pass unless above it
    double ohms;                  // absolute threshold, 0 = a quarter of the margin
    bool drifting;
    int runs_left;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const AssessCase& c, std::ostream* os) {
    *os << c.name;
}

class AssessPath : public ::testing::TestWithParam<AssessCase> {};

TEST_P(AssessPath, JudgesTheLastRunAgainstTheMedianOfTheFirstThreePassing) {
    const AssessCase& c = GetParam();
    std::vector<PathPoint> points;
    for (double v : c.readings)
        points.push_back({"r", 0, v, 2.0, v <= 2.0, false});
    DriftSettings s;
    s.ohms = c.ohms;
    const PathAssessment a = assess_path(points, s);
    EXPECT_EQ(a.drifting, c.drifting);
    EXPECT_EQ(a.runs_left, c.runs_left);
}

const AssessCase kCases[] = {
    {"TooFewRunsForABaseline", {0.5, 1.5}, 0, false, -1},
    {"SteadyPath", {0.5, 0.5, 0.5, 0.5, 0.5}, 0, false, -1},
    {"OneNoisyBaselineRunDoesNotMoveTheMedian", {0.5, 1.4, 0.5, 0.9}, 0, true, 37},
    {"JustUnderTheQuarterOfTheMargin", {0.5, 0.5, 0.5, 0.875}, 0, false, 10},
    {"RiseInOhmsOverAnAbsoluteThreshold", {0.5, 0.5, 0.5, 0.7}, 0.1, true, 22},
    {"AFailingReadingIsAFailNotDrift", {0.5, 0.5, 0.5, 2.5}, 0, false, 0},
    {"AFailedEarlyRunIsNotPartOfTheBaselineOrTrend", {2.5, 0.5, 0.5, 0.5, 0.9}, 0, true, 10},
};
INSTANTIATE_TEST_SUITE_P(Cases, AssessPath, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriftThresholdText, TakesAFractionOfTheMarginOrOhms) {
    DriftSettings s;
    EXPECT_TRUE(parse_drift_threshold("0.1", &s));
    EXPECT_DOUBLE_EQ(s.margin_fraction, 0.1);
    EXPECT_TRUE(parse_drift_threshold("0.3ohm", &s));
    EXPECT_DOUBLE_EQ(s.ohms, 0.3);
    for (const char* bad : {"1", "0", "-0.2", "abc", "ohm", "nan"})
        EXPECT_FALSE(parse_drift_threshold(bad, &s)) << bad;
}

} // namespace
