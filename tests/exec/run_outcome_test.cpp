// How a run ends and what it keeps: a step that STOP cut short, a loop whose Initialize fails, and
// a loop long enough to outgrow the run record's cap.
#include <csignal>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "batch_fixture.h"
#include "exec/report.h"
#include "exec/run_record.h"
#include "exec/ruv_sup.h"
#include "report_check.h"

namespace {

// A scan that has judged one path when TERM arrives: it sees STOP at its next check and returns
// its result so far, a pass.
int scan_stopped_after_one_verdict() {
    short verdict = 1;
    ReturnSwitchResult(2, 0.5, 0.0, 2.0, " CLOSE DC1 (Y-X:Y-X) 1-1:2-1", "#9\n", &verdict);
    std::raise(SIGTERM);
    for (int polls = 0; polls < 100; ++polls) {
        ProcessSystemEvents();
        if (SDR) {
            SDR = 0;
            return 1;
        }
    }
    return 0;
}

TEST_F(Batch, StoppedStepIsStoppedInEveryReportAndInTheSummary) {
    for (const std::string file : {"r.json", "r.xml", "r.html"}) {
        SCOPED_TRACE(file);
        script_step = scan_stopped_after_one_verdict;
        batch("P t_pass\nS t_script\nQ t_pass\n", {"--run", "all", "--report", (dir / file).string()});
        EXPECT_EQ(exit_code, BATCH_STOPPED) << err;
        EXPECT_NE(err.find("steps 1 passed, 0 failed, 0 errored, 1 not run, 1 stopped;"), std::string::npos)
            << err;
        const std::string text = read_file(dir / file);
        switch (report_format_of(file)) {
        case ReportFormat::Json: {
            const auto report = nlohmann::json::parse(text);
            EXPECT_EQ(report["steps"][1]["outcome"], "stopped");
            EXPECT_EQ(report["summary"]["steps_stopped"], 1);
            EXPECT_EQ(report["summary"]["steps_passed"], 1);
            const auto schema = nlohmann::json::parse(read_file(report_schema_path()));
            EXPECT_EQ(schema_violations(schema, report), std::vector<std::string>{});
            break;
        }
        case ReportFormat::Junit: {
            const JUnitSuite suite = read_junit(text);
            ASSERT_TRUE(suite.ok) << suite.error;
            ASSERT_EQ(suite.cases.size(), 3u);
            EXPECT_EQ(suite.cases[1].outcome, "error"); // a CI dashboard cannot show this run green
            EXPECT_EQ(suite.errors, 1);
            EXPECT_NE(text.find("type=\"stopped\""), std::string::npos);
            break;
        }
        default:
            EXPECT_NE(
                text.find("<tr class=\"stopped\"><td>1</td><td>S</td><td>t_script</td><td>stopped</td>"),
                std::string::npos);
            EXPECT_NE(text.find("1 passed, 0 failed, 0 errored, 1 not run, 1 stopped"), std::string::npos);
        }
    }
}

TEST_F(ExecFixture, StoppedStepIsShownYellowNotGreen) {
    start("S t_script\n");
    check(0);
    script_step = [] {
        RUV_Stop(UI_Handle, IVPUI_STOPBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        SDR = 0;
        return 1;
    };
    run();
    EXPECT_EQ(item(0), "\033bgFFFF00S");
    EXPECT_EQ(led_colour(), VAL_YELLOW);
}

// A DMM that is not there: Initialize fails on every pass.
constexpr const char* kListWithInitialize = "Initialize init_instruments\nS t_script\n";

TEST_F(Batch, LoopWhoseInitializeFailsEndsWithTheError) {
    int calls = 0;
    script_step = [&] {
        if (++calls == 5) std::raise(SIGINT); // a loop that does not end by itself is stopped here
        return 1;
    };
    batch(kListWithInitialize, {"--run", "all", "--continuous"});
    EXPECT_EQ(exit_code, BATCH_ERROR) << err;
    EXPECT_EQ(calls, 1);
    EXPECT_NE(err.find("[popup] Loop Mode | Initialize failed in pass 1.\\n\\nGo on looping?"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("-> no\n"), std::string::npos) << err;
}

TEST_F(Batch, LoopAskedToGoOnAfterAFailedInitializeWaitsBetweenPasses) {
    int calls = 0;
    script_step = [&] {
        if (++calls == 3) std::raise(SIGINT);
        return 1;
    };
    batch(kListWithInitialize, {"--run", "all", "--continuous", "--answer", "Loop Mode=yes"});
    EXPECT_EQ(exit_code, BATCH_STOPPED) << err;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(count_of(err, "[popup] Loop Mode |"), 1) << err; // asked once a run
    EXPECT_GE(LastRunRecord.elapsed, 20.0);                    // two waits of 10 s (virtual time)
}

TEST_F(ExecFixture, LongLoopKeepsTheRecordBoundedAndCountsEveryStep) {
    start("P t_pass\nF t_fail\n");
    check(0);
    check(1);
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, 3000.0);
    run();
    EXPECT_LE(LastRunRecord.steps.size(), 2000u);
    ASSERT_EQ(LastRunRecord.folded.size(), 2u);
    EXPECT_EQ(LastRunRecord.folded[0].name, "P");
    EXPECT_EQ(LastRunRecord.folded[0].first_pass, 1);
    EXPECT_EQ(LastRunRecord.folded[1].last_pass + 1, LastRunRecord.steps.front().pass);
    const StepCounts c = count_steps(LastRunRecord);
    EXPECT_EQ(c.passed, 3000);
    EXPECT_EQ(c.failed, 3000);
    EXPECT_EQ(LastRunRecord.steps.back().pass, 3000);

    const FaultMapData map;
    const auto report = nlohmann::json::parse(report_json(LastRunRecord, map));
    const auto schema = nlohmann::json::parse(read_file(report_schema_path()));
    EXPECT_EQ(schema_violations(schema, report), std::vector<std::string>{});
    EXPECT_EQ(report["summary"]["steps_failed"], 3000);
    const JUnitSuite suite = read_junit(report_junit(LastRunRecord, map));
    ASSERT_TRUE(suite.ok) << suite.error;
    EXPECT_EQ(static_cast<std::size_t>(suite.tests), LastRunRecord.steps.size() + 2);
    EXPECT_EQ(suite.cases[1].outcome, "failure"); // F, folded: it failed in the folded passes
}

} // namespace
