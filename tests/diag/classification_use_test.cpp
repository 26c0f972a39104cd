// The fault map, and through it the reports and the summary line, take the classes of the
// diagnosis: one welded Form C contact fails every deactivate step; the flags name all other
// channels faulty, the diagnosis names it alone (the verdicts cannot tell the channels apart, but
// activating any other channel changes the reading and activating it does not) and gives the
// verdicts that decided.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exec/fault_map.h"
#include "exec/report.h"
#include "recorded_run.h"
#include "relay_fixture.h"
#include "report_check.h"
#include "ui/ui.h"

namespace {

using ClassificationUse = RelayBench;

TEST_F(ClassificationUse, AWeldedFormCContactNamesNoOtherRelayFaulty) {
    ASSERT_NO_FATAL_FAILURE(open("KM-575-1", R"("faults": [)" + channel_fault("welded", 1, 5) + "]"));
    ui_headless::AddPopupRule("FAIL detected", "ok");
    const RunRecord& run = recorded_run({"scan_uncommitted"});
    ASSERT_GT(run.verdicts_failed, 1);
    ASSERT_TRUE(run.diagnosed);
    const FaultMapData map = collect_fault_map();
    EXPECT_EQ(faulty_relay_names(map), std::vector<std::string>{"K5"});
    for (const auto& r : map.relays) {
        if (r.column != 5) continue;
        EXPECT_EQ(r.cls, RelayClass::StuckClosed) << relay_class_name(r.cls);
        ASSERT_FALSE(r.deciding.empty());
        EXPECT_NE(r.deciding.front().find("FAIL"), std::string::npos) << r.deciding.front();
    }
}

// The run history marks a sound relay drifting after the diagnosis; the fault map, both reports
// and the schema show it so, with the verdict that decided it, and it is not named faulty. The
// history marks it also where the diagnosis found no explanation.
TEST_F(ClassificationUse, ADriftingRelayShowsInTheMapAndReportsButNotAmongTheFaulty) {
    ASSERT_NO_FATAL_FAILURE(open("KM-575-1"));
    recorded_run({"scan_uncommitted"});
    ASSERT_TRUE(LastRunRecord.diagnosed);
    auto d = std::find_if(LastRunRecord.diagnosis.begin(), LastRunRecord.diagnosis.end(),
                          [](const RelayDiagnosis& r) { return r.cls == DiagClass::Functional; });
    ASSERT_NE(d, LastRunRecord.diagnosis.end());
    const auto passed = std::find_if(LastRunRecord.readings.begin(), LastRunRecord.readings.end(),
                                     [](const JudgedReading& r) { return r.passed; });
    ASSERT_NE(passed, LastRunRecord.readings.end());
    d->cls = DiagClass::Drifting;
    d->evidence = {static_cast<std::uint32_t>(passed - LastRunRecord.readings.begin())};
    const auto schema = nlohmann::json::parse(read_file(report_schema_path()));
    for (bool diagnosed : {true, false}) {
        SCOPED_TRACE(diagnosed ? "diagnosed run" : "no explanation found");
        LastRunRecord.diagnosed = diagnosed;
        const FaultMapData map = collect_fault_map();
        const auto e = std::find_if(map.relays.begin(), map.relays.end(), [&](const RelayEntry& r) {
            return r.bank == d->relay.bank && r.row == d->relay.row && r.column == d->relay.column;
        });
        ASSERT_NE(e, map.relays.end());
        EXPECT_EQ(e->cls, RelayClass::Drifting);
        EXPECT_EQ(e->shade, RelayShade::Drifting);
        ASSERT_EQ(e->deciding.size(), 1u);
        EXPECT_NE(e->deciding[0].find("PASS"), std::string::npos) << e->deciding[0];
        const std::string label = relay_label(map, *e);
        EXPECT_EQ(faulty_relay_names(map), std::vector<std::string>{});

        const auto json = nlohmann::json::parse(report_json(LastRunRecord, map));
        EXPECT_EQ(schema_violations(schema, json), std::vector<std::string>{});
        EXPECT_EQ(json["summary"]["drifting_relays"], nlohmann::json::array({label}));
        EXPECT_EQ(json["summary"]["faulty_relays"], nlohmann::json::array());
        EXPECT_EQ(json["fault_map"]["relays"][e - map.relays.begin()]["class"], "drifting");
        EXPECT_EQ(json["fault_map"]["relays"][e - map.relays.begin()]["deciding"].size(), 1u);

        const std::string html = report_html(LastRunRecord, map);
        EXPECT_NE(html.find("Drifting relays (still passing): " + label), std::string::npos);
        EXPECT_NE(html.find("<tr class=\"drifting\"><td>" + label + "</td>"), std::string::npos);
        EXPECT_EQ(html.find("class=\"failed\""), std::string::npos) << "a drifting relay still passes";
        EXPECT_NE(fault_map_svg(map).find(">drifting</text>"), std::string::npos) << "the legend names it";
    }
}

} // namespace
