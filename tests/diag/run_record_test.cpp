// Every judged reading of a run is kept with the relays commanded closed when it was taken, on
// the module's grid with their K numbers; observers of the record see each step end and the run
// end, in their order.
#include <algorithm>
#include <string>
#include <vector>

#include "exec/ruv_eng.h"
#include "recorded_run.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"

namespace {

// This is the shared log of observer calls, in arrival order, created on first use. Tests clear it
// before their run, since the observers stay registered for the whole process.
std::vector<std::string>& observed() {
    static std::vector<std::string> calls;
    return calls;
}
// It is registered before early, yet the last test expects its run end after early's. The two
// differ only in their numbers, 20 against 10. It ignores step ends.
const RunObserverRegistration late{
    {"late", 20, [](const RunRecord&, std::size_t) {}, [](RunRecord&) { observed().push_back("late end"); }}};
// Logs each step end under the step's name, and logs the run end marked by whether the record was
// already diagnosed then.
const RunObserverRegistration early{
    {"early", 10,
     [](const RunRecord& run, std::size_t step) { observed().push_back("step " + run.steps[step].name); },
     [](RunRecord& run) { observed().push_back(run.diagnosed ? "early end, diagnosed" : "early end"); }}};

// Gives the K number a relay place should carry on the module's grid. When is992 is set, row 0
// columns beyond MAX_Y map back by MAX_Y and use the cell's second relay. With MAX_Y at 16, for
// example, column 20 reads cell 4's relay2.
int grid_k(const RelayId& r) {
    const MatrixCell& c =
        MATRIX[r.bank][r.row][r.row == 0 && r.column > MAX_Y && is992 ? r.column - MAX_Y : r.column];
    return r.row == 0 && r.column > MAX_Y && is992 ? c.relay2 : c.relay;
}

using RunRecordTest = RelayBench;

TEST_F(RunRecordTest, MatrixReadingsNameTheClosedCrosspointsByTheirGridNumbers) {
    ASSERT_NO_FATAL_FAILURE(open("KM-821-1-x4"));
    const RunRecord& run = recorded_run({"scan_matrix_bank1"});
    ASSERT_FALSE(run.readings.empty());
    // Every kept reading is also counted as exactly one verdict, so none was dropped or counted
    // twice.
    EXPECT_EQ(static_cast<long>(run.readings.size()), run.verdicts_passed + run.verdicts_failed);
    int closedPaths = 0;
    for (const auto& r : run.readings) {
        for (const RelayId& id : closed_relays_of(run, r)) {
            EXPECT_EQ(id.role, RelayRole::Crosspoint) << r.label;
            EXPECT_NE(id.k, 0) << r.label;
            EXPECT_EQ(id.k, grid_k(id)) << r.label;
        }
        if (r.expect == PathExpect::Closed) {
            ++closedPaths;
            EXPECT_GE(closed_relays_of(run, r).size(), 1u) << r.label;
        }
    }
    EXPECT_GT(closedPaths, 0);
}

TEST_F(RunRecordTest, KoraPathsNameTheIsolationRelaysTheDriverClosesWithTheirRows) {
    ASSERT_NO_FATAL_FAILURE(open("KM-398-1-x8", R"("daughter_cards": 2)"));
    const RunRecord& run = recorded_run({"scan_DC2"});
    bool isolationSeen = false;
    for (const auto& r : run.readings) {
        const ClosedRelays closed = closed_relays_of(run, r);
        for (const RelayId& id : closed) {
            EXPECT_EQ(id.k, grid_k(id)) << r.label;
            // Every closed relay must match its grid number; for isolation relays the test only
            // needs one to appear somewhere.
            if (id.role != RelayRole::Isolation) continue;
            isolationSeen = true;
        }
    }
    EXPECT_TRUE(isolationSeen);
}

TEST_F(RunRecordTest, TributaryReadingsNameTheClosedChainsByChannel) {
    ASSERT_NO_FATAL_FAILURE(open("KM-435-1"));
    const RunRecord& run = recorded_run({"TributaryDaisyChainQuickTest"});
    ASSERT_FALSE(run.readings.empty());
    std::size_t longest = 0;
    for (const auto& r : run.readings) {
        // Only the longest closed chain is compared with the five sub-units, because shorter paths
        // are allowed.
        longest = std::max(longest, closed_relays_of(run, r).size());
        for (const RelayId& id : closed_relays_of(run, r)) {
            EXPECT_EQ(id.role, RelayRole::Chain);
            EXPECT_GE(id.bank, 1);
            EXPECT_LE(id.bank, 5);
        }
    }
    EXPECT_GE(longest, 5u); // a quick-test path runs through all five sub-units
}

TEST_F(RunRecordTest, MultiplexerReadingsKnowTheBankTheDmmFollows) {
    ASSERT_NO_FATAL_FAILURE(open("KM-621-1-10/8/2"));
    const RunRecord& run = recorded_run({"scan_mux_bank2"});
    ASSERT_FALSE(run.readings.empty());
    for (const auto& r : run.readings)
        EXPECT_EQ(r.addressed_sub, 2) << r.label;
}

// A welded channel fails the idle reading; the weld search judges its bank against that reading,
// the next bank's scan against limits of its own.
TEST_F(RunRecordTest, ReadingsJudgedAgainstAWeldedIdleReadingPointToItWithinTheirStepOnly) {
    // Channel 3 of bank 1 is faulted as welded, so the idle reading taken first fails.
    ASSERT_NO_FATAL_FAILURE(open("KM-621-1-10/8/2", R"("faults": [)" + channel_fault("welded", 1, 3) + "]"));
    const RunRecord& run = recorded_run({"scan_mux_bank1", "scan_mux_bank2"});
    ASSERT_GT(run.readings.size(), 2u);
    const JudgedReading& idle = run.readings[0];
    ASSERT_EQ(idle.label, "IDLE");
    ASSERT_FALSE(idle.passed);
    EXPECT_EQ(idle.baseline, 0u);
    std::size_t relative = 0;
    for (const auto& r : run.readings) {
        // A baseline of 0 means the reading is judged against its own limits. The other step-0
        // readings hold 1, which ties them to the idle reading at index 0. Step-1 readings hold 0
        // because that scan has limits of its own.
        if (r.step == 0 && &r != &idle) {
            EXPECT_EQ(r.baseline, 1u) << r.label;
            ++relative;
        } else if (r.step == 1) {
            EXPECT_EQ(r.baseline, 0u) << r.label;
        }
    }
    EXPECT_EQ(relative, 16u); // each channel closed and opened
}

TEST_F(RunRecordTest, ObserversSeeEveryStepEndAndTheRunEndInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(open("KM-821-1-x4"));
    // Cleared first because the observers have logged every earlier run in this process.
    observed().clear();
    recorded_run({"adapter_check", "scan_matrix_bank1"});
    const std::vector<std::string> expected = {"step adapter_check", "step scan_matrix_bank1", "early end",
                                               "late end"};
    // The diagnosis observes too and may run between them; these two keep their order.
    std::vector<std::string> ours;
    // Keeps only lines that start with "step" or contain " end", which drops anything the
    // diagnosis logs. Early's run end is checked by prefix because it may carry ", diagnosed".
    for (const auto& c : observed())
        if (c.rfind("step", 0) == 0 || c.find(" end") != std::string::npos) ours.push_back(c);
    ASSERT_GE(ours.size(), 4u);
    EXPECT_EQ(ours[0], expected[0]);
    EXPECT_EQ(ours[1], expected[1]);
    EXPECT_EQ(ours[2].rfind("early end", 0), 0u);
    EXPECT_EQ(ours[3], expected[3]);
}

// Floods one step with more verdicts than kMaxJudgedReadings. With extra at 25, the kept readings
// stop at the cap and readings_dropped is 25, while verdicts_passed still counts the cap plus 25.
TEST_F(RunRecordTest, ALongLoopKeepsTheFirstReadingsAndCountsTheRest) {
    ASSERT_NO_FATAL_FAILURE(start_bare());
    // Set by hand around begin, step and end, as recorded_run does.
    isRunning = 1;
    run_record_begin();
    run_record_step_begin("loop", "loop", 1);
    const std::size_t extra = 25;
    for (std::size_t i = 0; i < kMaxJudgedReadings + extra; ++i)
        run_record_verdict(2, 0.1, 0.0, 1.0, true, "CLOSE", "");
    run_record_step_end(1);
    run_record_end(false, 0.0);
    isRunning = 0;
    EXPECT_EQ(LastRunRecord.readings.size(), kMaxJudgedReadings);
    EXPECT_EQ(LastRunRecord.readings_dropped, static_cast<long>(extra));
    EXPECT_EQ(LastRunRecord.verdicts_passed, static_cast<long>(kMaxJudgedReadings + extra));
}

} // namespace
