// The fault map, and through it the reports and the summary line, take the classes of the
// diagnosis: one welded Form C contact fails every deactivate step; the flags name all other
// channels faulty, the diagnosis names none of them faulty (they stay suspects beside it, as the
// deactivate verdicts cannot tell the channels apart) and gives the verdicts that decided.
#include <string>
#include <vector>

#include "exec/fault_map.h"
#include "recorded_run.h"
#include "relay_fixture.h"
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
    bool named = false;
    for (const auto& name : faulty_relay_names(map)) {
        named = named || name == "K5" || name == "K5 (suspect)";
        EXPECT_TRUE(name == "K5" || name.find(" (suspect)") != std::string::npos) << name;
    }
    EXPECT_TRUE(named);
    for (const auto& r : map.relays) {
        if (r.column != 5) continue;
        EXPECT_TRUE(r.cls == RelayClass::StuckClosed || r.cls == RelayClass::Suspect)
            << relay_class_name(r.cls);
        ASSERT_FALSE(r.deciding.empty());
        EXPECT_NE(r.deciding.front().find("FAIL"), std::string::npos) << r.deciding.front();
    }
}

} // namespace
