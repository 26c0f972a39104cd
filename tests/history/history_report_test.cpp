// The trend report of a floor with one drifting module, as JSON and as a page in a real browser.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "history/history_report.h"
#include "history/history_store.h"
#include "history_test_support.h"
#include "sample_runs.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
    // Binary mode so the PNG bytes and line ends come back unchanged.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TrendReportTest : public HistoryTest {
protected:
    // SN1 drifts on K1; SN2 is steady and was last tested 40 days before the report.
    void fill_floor() {
        // SN1 run k starts 11-k days before kNow, so runs 1 to 10 span 10 days to 1 day back; the
        // rise is 0 for three runs, then 0.12 ohm more per run, 0.84 ohm by run 10. SN2 run k
        // starts 50-k days back, so its newest run is 40 days old.
        auto db = open();
        for (int run = 1; run <= 10; ++run) {
            SampleRunShape s;
            s.serial = "SN1";
            s.started_at = kNow - (11 - run) * 86400.0;
            s.rise_on_first = run <= 3 ? 0 : 0.12 * (run - 3);
            ASSERT_TRUE(record_history_run(*db, sample_run(s)));
            SampleRunShape steady;
            steady.serial = "SN2";
            steady.station = "bench-2";
            steady.started_at = kNow - (50 - run) * 86400.0;
            ASSERT_TRUE(record_history_run(*db, sample_run(steady)));
        }
    }
    // A fixed now, so run ages and the untested cut-off do not depend on the clock.
    static constexpr double kNow = 1.8e9;
};

TEST_P(TrendReportTest, NamesTheDriftingModuleTheClosestPathsTheMostClosedAndTheUntested) {
    ASSERT_NO_FATAL_FAILURE(fill_floor());
    auto db = open();
    TrendOptions o;
    // Report time is pinned to the floor's kNow, which is what makes SN2's 40-day-old last run
    // count as not tested.
    o.now = kNow;
    const auto doc = nlohmann::json::parse(trend_report_json(build_trend_report(*db, o)));
    ASSERT_EQ(doc["modules"].size(), 2u);
    EXPECT_EQ(doc["modules"][0]["serial"], "SN1");
    ASSERT_EQ(doc["modules"][0]["drifting"].size(), 1u);
    EXPECT_EQ(doc["modules"][0]["drifting"][0]["relays"], "K1");
    EXPECT_EQ(doc["modules"][0]["drifting"][0]["readings"].size(), 10u);
    EXPECT_TRUE(doc["modules"][1]["drifting"].empty());
    EXPECT_EQ(doc["closest_to_limit"][0]["relays"], "K1");
    EXPECT_EQ(doc["not_tested"], nlohmann::json::array({"SN2"}));
    EXPECT_EQ(doc["most_closed"][0]["closures"], 40) << "4 closures per run over 10 runs";

    // Limiting the report to one serial leaves only that module and names it in the scope.
    o.serial = "SN2";
    const auto one = nlohmann::json::parse(trend_report_json(build_trend_report(*db, o)));
    EXPECT_EQ(one["scope"], "module SN2");
    EXPECT_EQ(one["modules"].size(), 1u);
}

// Written by the command as the operator would ask for it, then opened in Debian's chromium.
TEST_P(TrendReportTest, HtmlFromTheCommandOpensInAHeadlessBrowser) {
    // Skipped, not failed, where chromium is not installed.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    ASSERT_NO_FATAL_FAILURE(fill_floor());
    const auto page = dir / "trend.html";
    // A postgresql target is already a full URL; a sqlite file path needs the sqlite: prefix.
    const std::string where = GetParam() == "postgresql" ? target.where : "sqlite:" + target.where;
    // The command's output goes to cmd.log, which is printed if it fails.
    const std::string cmd = fmt::format("{} history --history '{}' --report {} >{} 2>&1", QVRLX_BIN, where,
                                        page.string(), (dir / "cmd.log").string());
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(dir / "cmd.log");
    const std::string html = read_file(page);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("Modules with drifting relays (1 of 2)"), std::string::npos);

    // If QVRLX_TEST_ARTIFACTS is set, the screenshot is kept there instead of in the test
    // directory.
    const char* keep = std::getenv("QVRLX_TEST_ARTIFACTS");
    const auto shot = keep ? std::filesystem::path(keep) / "trend_report.png" : dir / "trend.png";
    // A fresh profile directory; timeout stops a hung browser after 120 s, and the flags keep it
    // from first-run setup and background network use.
    const auto profile = dir / "chromium-profile";
    std::filesystem::create_directories(profile);
    const std::string browse =
        fmt::format("timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run "
                    "--disable-background-networking "
                    "--disable-component-update --disable-sync --user-data-dir={} --window-size=1000,1400 "
                    "--screenshot={} "
                    "file://{} >{} 2>&1",
                    profile.string(), shot.string(), page.string(), (dir / "chromium.log").string());
    ASSERT_EQ(std::system(browse.c_str()), 0) << read_file(dir / "chromium.log");
    // The first eight bytes must be the PNG file signature.
    EXPECT_EQ(read_file(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(std::filesystem::file_size(shot), 20000u) << "a page with a chart, not a blank one";
}

// Each test runs once against sqlite and once against postgresql.
INSTANTIATE_TEST_SUITE_P(Backends, TrendReportTest, ::testing::Values("sqlite", "postgresql"), backend_name);

} // namespace
