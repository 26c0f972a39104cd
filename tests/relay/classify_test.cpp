// The class of each relay after a run on the virtual bench, with one fault of each kind injected,
// and the report files and the fault map picture made from it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "exec/fault_map.h"
#include "exec/fault_map_window.h"
#include "exec/report.h"
#include "exec/run_record.h"
#include "exec/ruv_eng.h"
#include "relay/relay_common.h"
#include "relay_fixture.h"
#include "report_check.h"
#include "ui/ui.h"

namespace {

struct ClassCase {
    const char* name;
    const char* model;
    std::string extra;
    const char* step;
    int slot, row, column;
    RelayClass cls;
    RelayShade shade;
    double lowest, highest; // the deciding reading lies in [lowest, highest]
    const char* label;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << c.name;
}

std::string one_fault(const std::string& fault, bool kora) {
    return std::string(kora ? R"("daughter_cards": 3, )" : "") + R"("faults": [)" + fault + "]";
}

std::vector<ClassCase> class_cases() {
    const auto C = RelayClass::StuckClosed;
    return {
        {"Welded", "KM-247-2-x8", one_fault(crosspoint_fault("welded", 1, 3, 5), true), "scan_DC1", 1, 3, 5,
         C, RelayShade::Welded, 0.0, 96.9, "DC1 K35"},
        {"Open", "KM-247-2-x8", one_fault(crosspoint_fault("open", 1, 5, 10), true), "scan_DC1", 1, 5, 10,
         RelayClass::StuckOpen, RelayShade::FailedClosed, 98.6, 1e300, "DC1 K77"},
        {"High", "KM-247-2-x8", one_fault(crosspoint_fault("high", 1, 2, 7, 5.0), true), "scan_DC1", 1, 2, 7,
         RelayClass::HighContact, RelayShade::HighContact, 5.0, 50.0, "DC1 K50"},
        {"SoundNeighbour", "KM-247-2-x8", one_fault(crosspoint_fault("high", 1, 2, 7, 5.0), true), "scan_DC1",
         1, 2, 9, RelayClass::Functional, RelayShade::Passed, 0.0, 5.0, "DC1 K66"},
        {"WeldedChannel", "KM-101-1", one_fault(channel_fault("welded", 1, 3), false), "scan_mux_bank1", 1, 1,
         3, C, RelayShade::Welded, 0.0, 1e6, "BANK1 K9"},
        {"OpenChannel", "KM-101-1", one_fault(channel_fault("open", 1, 5), false), "scan_mux_bank1", 1, 1, 5,
         RelayClass::StuckOpen, RelayShade::FailedClosed, 1e6, 1e300, "BANK1 K8"},
        {"HighChannel", "KM-101-1", one_fault(channel_fault("high", 1, 7, 10.0), false), "scan_mux_bank1", 1,
         1, 7, RelayClass::HighContact, RelayShade::HighContact, 10.0, 1e5, "BANK1 K7"},
        // Steps that keep their flags elsewhere: the isolation row, the daisy-chain paths.
        {"WeldedIsolation", "KM-247-2-x8",
         one_fault(R"({"kind": "welded", "daughter_card": 1, "row": 3})", true), "scan_all_isolation", 1, 0,
         3, C, RelayShade::FailedOpen, 0.0, 1e6, "DC1 K179"},
        {"HighTributaryPath", "KM-435-1", one_fault(channel_fault("high", 4, 1, 20.0), false),
         "TributaryDaisyChain", 4, 1, 1, RelayClass::HighContact, RelayShade::HighContact, 20.0, 1e5,
         "K110, K108, K104"},
        // Channel 16 energises no relay: its path is named by the resting contacts it runs through.
        {"HighTributaryRestPath", "KM-379-1", one_fault(channel_fault("high", 4, 16, 20.0), false),
         "TributaryDaisyChain", 4, 1, 16, RelayClass::HighContact, RelayShade::HighContact, 20.0, 1e5,
         "K111, K109, K105, K97 at rest"},
    };
}

const RelayEntry* find_relay(const FaultMapData& map, int slot, int row, int column) {
    for (const auto& r : map.relays)
        if (r.bank == slot && r.row == row && r.column == column) return &r;
    return nullptr;
}

class RelayClassOf : public RelayBench, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(RelayClassOf, FollowsTheFlagsAndTheDecidingReading) {
    const ClassCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(c.model, c.extra));
    ui_headless::AddPopupRule("FAIL detected", "ok");
    step(c.step);
    const FaultMapData map = collect_fault_map();
    ASSERT_TRUE(map.valid);
    const RelayEntry* r = find_relay(map, c.slot, c.row, c.column);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(relay_class_name(r->cls), std::string(relay_class_name(c.cls)));
    EXPECT_EQ(relay_shade_name(r->shade), std::string(relay_shade_name(c.shade)));
    EXPECT_EQ(relay_label(map, *r), c.label);
    ASSERT_TRUE(r->has_reading);
    EXPECT_GE(r->reading, c.lowest) << r->step_text;
    EXPECT_LE(r->reading, c.highest) << r->step_text;
    EXPECT_FALSE(r->step_text.empty());
    // The faulty relays named are the ones the fault summary lists (the daisy-chain display
    // names paths in a picture of its own).
    if (r->kind == "path") return;
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    step("display_matrix");
    EXPECT_EQ(faulty_relay_names(map), summary_lines());
}

INSTANTIATE_TEST_SUITE_P(Bench, RelayClassOf, ::testing::ValuesIn(class_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayBench, OneCheckPassedIsUnverifiedAndACellClearedStartsAfresh) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", R"("daughter_cards": 3)"));
    short verdict = 0;
    ReturnSwitchResult(2, 0.4, 0.0, 1.0, "closed only", "#1\n", &verdict);
    relay_flag(2, 4, 4, PASSCLOSED);
    ReturnSwitchResult(2, 9.0, 0.0, 1.0, "old failure", "#1\n", &verdict);
    relay_flag(2, 5, 5, FAILCLOSED);
    MATRIX[2][5][5].flags = 0; // cleared, as a new Initialize does
    ReturnSwitchResult(0, 1e99, 100.0, 0.0, "open now", "#2\n", &verdict);
    relay_flag(2, 5, 5, PASSOPEN);
    const FaultMapData map = collect_fault_map();
    const RelayEntry* closedOnly = find_relay(map, 2, 4, 4);
    ASSERT_NE(closedOnly, nullptr);
    EXPECT_EQ(closedOnly->cls, RelayClass::Unverified);
    EXPECT_EQ(closedOnly->step_text, "closed only");
    const RelayEntry* fresh = find_relay(map, 2, 5, 5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->cls, RelayClass::Unverified);
    EXPECT_EQ(fresh->step_text, "open now");
    const RelayEntry* untested = find_relay(map, 3, 1, 1);
    ASSERT_NE(untested, nullptr);
    EXPECT_EQ(untested->cls, RelayClass::Untested);
    EXPECT_FALSE(untested->has_reading);
}

// Where a test leaves the pictures it makes for a person to look at: $QVRLX_ARTIFACTS, else the
// scratch directory (removed with it).
std::filesystem::path artifact(const std::filesystem::path& scratch, const std::string& name) {
    const char* keep = std::getenv("QVRLX_ARTIFACTS");
    return (keep && *keep ? std::filesystem::path(keep) : scratch) / name;
}

// The demo KORA with a fault of every kind, scanned by a run whose record the reports use.
class FaultyKora : public RelayBench {
protected:
    void run_faulty_kora() {
        const std::string faults =
            std::string(R"("daughter_cards": 3, "faults": [)") + crosspoint_fault("welded", 1, 3, 5) + ", " +
            crosspoint_fault("open", 1, 5, 10) + ", " + crosspoint_fault("high", 1, 2, 7, 5.0) + ", " +
            crosspoint_fault("welded", 1, 1, 48) + "]";
        ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", faults));
        ui_headless::AddPopupRule("FAIL detected", "ok");
        run_record_begin();
        isRunning = 1;
        for (const char* s : {"scan_DC1", "scan_all", "display_matrix"}) {
            run_record_step_begin(s, s, 1);
            run_record_step_end(step(s));
        }
        isRunning = 0;
        run_record_end(false, 12.5);
    }
};

TEST_F(FaultyKora, ReportsCarryTheClassesTheSchemaAndTheVirtualBenchMark) {
    ASSERT_NO_FATAL_FAILURE(run_faulty_kora());
    const FaultMapData map = collect_fault_map();
    const auto report = nlohmann::json::parse(report_json(LastRunRecord, map));
    const auto schema = nlohmann::json::parse(read_file(report_schema_path()));
    EXPECT_EQ(schema_violations(schema, report), std::vector<std::string>{});
    EXPECT_TRUE(report["virtual_bench"].get<bool>());
    EXPECT_EQ(report["module"]["serial"], "1001");
    const auto& faulty = report["summary"]["faulty_relays"];
    EXPECT_NE(std::find(faulty.begin(), faulty.end(), "DC1 K35"), faulty.end()) << faulty.dump();
    EXPECT_NE(std::find(faulty.begin(), faulty.end(), "DC3 K25"), faulty.end()) << faulty.dump();

    const std::string html = report_html(LastRunRecord, map);
    EXPECT_EQ(html.find("<body>\n<div class=\"virtual\">VIRTUAL BENCH"), html.find("<body>"))
        << html.substr(0, 600);
    EXPECT_NE(html.find("<svg "), std::string::npos);
    EXPECT_NE(html.find("<title>DC1 K35: stuck closed (welded)"), std::string::npos);
    EXPECT_NE(html.find(">K77</text>"), std::string::npos);                // written on the failed relay
    EXPECT_EQ(html.find("http"), html.find("http://www.w3.org/2000/svg")); // nothing fetched from outside
    // The classification opens with the faulty relays; the sound ones follow.
    const auto table = html.find("<h2>Relay classification</h2>");
    const auto last_faulty = html.rfind("<tr class=\"failed\"><td>");
    EXPECT_GT(last_faulty, table);
    EXPECT_LT(last_faulty, html.find("<tr><td>", table));

    const std::string xml = report_junit(LastRunRecord, map);
    EXPECT_TRUE(std::regex_search(
        xml, std::regex(R"(<testsuite [^>]* timestamp="\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}">)")))
        << xml.substr(0, 400);
    const JUnitSuite suite = read_junit(xml);
    ASSERT_TRUE(suite.ok) << suite.error;
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_EQ(suite.cases[0].outcome, "failure");
    EXPECT_NE(suite.cases[0].text.find("OPEN 1st contact DC1  3-(5):4-5  (Xoffset:5)\n********** FAIL"),
              std::string::npos)
        << suite.cases[0].text;
    EXPECT_EQ(suite.cases[2].outcome, "passed");
}

// The shipped test list ends with Close_Instruments: what the run found must outlive the session
// (the report and the batch summary are made after the last step).
TEST_F(FaultyKora, FaultMapOutlivesCloseInstruments) {
    ASSERT_NO_FATAL_FAILURE(run_faulty_kora());
    const std::vector<std::string> before = faulty_relay_names(collect_fault_map());
    step("close_instruments");
    const FaultMapData map = collect_fault_map();
    ASSERT_TRUE(map.valid);
    EXPECT_EQ(faulty_relay_names(map), before);
    EXPECT_NE(std::find(before.begin(), before.end(), "DC1 K35"), before.end());
    // A new Initialize starts afresh.
    step("init_instruments");
    EXPECT_TRUE(collect_fault_map().valid);
    EXPECT_EQ(faulty_relay_names(collect_fault_map()), std::vector<std::string>{});
}

TEST_F(FaultyKora, PictureRendersOffscreenToPng) {
    ASSERT_NO_FATAL_FAILURE(run_faulty_kora());
    const GridPicture picture = fault_map_picture(collect_fault_map());
    ASSERT_EQ(picture.blocks.size(), 3u);
    EXPECT_EQ(picture.blocks[0].rows, 9); // eight Y lines and the isolation row
    bool k35 = false;
    for (const auto& c : picture.blocks[0].cells)
        if (c.row == 3 && c.column == 5) {
            k35 = true;
            EXPECT_EQ(c.text, "K35");
            EXPECT_EQ(c.colour, relay_shade_colour(RelayShade::Welded));
            EXPECT_EQ(c.tip.substr(0, 30), "DC1 K35: stuck closed (welded)");
        }
    EXPECT_TRUE(k35);

    ruv_shutdown(RuvLaunch{(dir / "qv-rlx").string(), "", false, false});
    started = false;
    CloseCVIRTE();
    ASSERT_EQ(InitCVIRTE(0, nullptr, UiBackend::Qt), 0) << GetUILastErrorText();
    UpdateGridWindow(picture);
    const auto png = artifact(dir, "fault_map.png");
    EXPECT_EQ(SaveGridImage(png.c_str()), 0) << GetUILastErrorText();
    CloseCVIRTE();
    InitCVIRTE(0, nullptr, UiBackend::Headless);
    EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(std::filesystem::file_size(png), 5000u);
}

// The HTML report in a real browser: Debian's chromium, headless, with a profile of its own.
TEST_F(FaultyKora, HtmlOpensInAHeadlessBrowser) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    ASSERT_NO_FATAL_FAILURE(run_faulty_kora());
    const auto page = dir / "report.html";
    {
        std::ofstream out(page);
        out << report_html(LastRunRecord, collect_fault_map());
    }
    const auto shot = artifact(dir, "report_chromium.png");
    const auto profile = dir / "chromium-profile";
    std::filesystem::create_directories(profile);
    const std::string command = fmt::format(
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
        "--disable-component-update --disable-sync --no-first-run --user-data-dir={} --window-size=1400,1400 "
        "--screenshot={} file://{} >{} 2>&1",
        profile.string(), shot.string(), page.string(), (dir / "chromium.log").string());
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir / "chromium.log");
    EXPECT_EQ(read_file(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(std::filesystem::file_size(shot), 20000u); // a page with a picture, not a blank one
}

} // namespace
