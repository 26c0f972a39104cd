/*
 * Starts the program for a benchmark from a fresh scratch directory. It sets virtual time first,
 * then points the program at the bench file and calibration directory through environment
 * variables. It then starts the headless UI with its popup answers, starts the run-time on the
 * written test list and selects the bench DMM.
 */
#include "bench_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "dmm/dmm_menu.h"
#include "exec/param_setup.h"
#include "exec/ruv_eng.h"
#include "qvclock/clock.h"
#include "switch/init_instruments.h"
#include "switch/module_menu.h"
#include "ui/ui.h"

bool start_bench_program(const std::string& name, const std::string& benchJson,
                         const std::vector<std::pair<std::string, std::string>>& answers,
                         const std::string& testList) {
    qvclock::UseVirtualTime(true);
    std::string dir = (std::filesystem::temp_directory_path() / ("qvrlx-" + name + "-bench-XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in dir's own buffer, so dir then names the created directory.
    if (!mkdtemp(dir.data())) return false;
    std::filesystem::current_path(dir);
    if (benchJson == "demo") {
        setenv("QVRLX_BENCH", "demo", 1);
    } else {
        std::ofstream("bench.json") << benchJson;
        setenv("QVRLX_BENCH", (std::filesystem::current_path() / "bench.json").c_str(), 1);
    }
    // The DMM cards' calibration files stay in the scratch directory, not the user's.
    setenv("QVRLX_CAL_DIR", (std::filesystem::current_path() / "cal").c_str(), 1);
    if (InitCVIRTE(0, nullptr, UiBackend::Headless) < 0) return false;
    for (const auto& [title, answer] : answers)
        ui_headless::AddPopupRule(title, answer);
    // The empty-title rule is added after the caller's answers and answers every other popup.
    ui_headless::AddPopupRule("", "ok");
    std::ofstream("qv-rlx.ruv") << testList;
    if (ruv_startup(RuvLaunch{(std::filesystem::current_path() / "qv-rlx").string(), "", false, false}) != 0)
        return false;
    // An empty message from select_dmm_by_name counts as success here.
    return select_dmm_by_name("custom:bench").empty();
}

bool use_bench_module(const std::string& resource) {
    if (!select_module_by_text(resource).empty() || init_instruments() != 1) return false;
    DMMWAIT = 0;
    return true;
}
