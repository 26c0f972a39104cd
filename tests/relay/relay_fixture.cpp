/*
 * Implements the RelayBench fixture. SetUp gives each test its own headless session directory, and
 * TearDown closes the DMM, clears STOP, shuts the program down if it was started, and ends the
 * session. open writes a one-module bench JSON and points QVRLX_BENCH at it. It then loads the
 * bench, starts the program through start_bare, selects the DMM, chooses the module on the main
 * panel and runs init_instruments. The other helpers read back MATRIX cells, the results window
 * and the console, and the two free functions build fault objects for a bench's "faults" array.
 */
#include "relay_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <fmt/format.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "headless_session.h"
#include "qvclock/clock.h"
#include "relay/display_matrix.h"
#include "switch/init_instruments.h"
#include "switch/init_matrix.h"
#include "switch/module_menu.h"
#include "switchbench/bench.h"
#include "ui/ui.h"

void RelayBench::SetUp() {
    // An empty path means no session was created; the fatal assert ends SetUp so no test body runs
    // without a directory.
    dir = begin_headless_session("qvrlx-relay");
    ASSERT_FALSE(dir.empty());
}

void RelayBench::TearDown() {
    // The bench DMM holds a few sessions per process; one left open by every test would use
    // them up when the tests share a process.
    if (dmm_initialized) {
        close_DMM(nDmm);
        dmm_initialized = 0;
    }
    SDR = 0; // a STOP pressed in one test is not pressed in the next (a run clears it as it starts)
    // Only a program that ruv_startup brought up is shut down, using the same launch base name as
    // start_bare.
    if (started) ruv_shutdown(RuvLaunch{(dir / "qv-rlx").string(), "", false, false});
    // Hooks are cleared so a lambda installed by one test is never called during the next.
    ui_headless::SetProcessEventsHook(nullptr);
    ui_headless::SetPopupObserver(nullptr);
    end_headless_session(dir);
}

void RelayBench::start_bare() {
    // The run file must exist before ruv_startup, which is launched with the same "qv-rlx" base in
    // this directory.
    std::ofstream(dir / "qv-rlx.ruv") << "Initialize init_instruments\n";
    ASSERT_EQ(ruv_startup(RuvLaunch{(dir / "qv-rlx").string(), "", false, false}), 0);
    started = true;
}

void RelayBench::open(const std::string& model, const std::string& extra, const std::string& dmm) {
    // Doubled braces are literal braces in fmt. With extra `"faults": [...]` the text after
    // "revision": "A" becomes `, "faults": [...]}`; with no extra, nothing is inserted and no
    // separator is added.
    const std::string bench = fmt::format(
        R"({{"modules": [{{"resource": "PXI1::11::INSTR", "model": "{}", "serial": "1001", "revision": "A"{}{}}}],
             "dmms": [{{"kind": "bench"}}]}})",
        model, extra.empty() ? "" : ", ", extra);
    std::ofstream(dir / "bench.json") << bench;
    setenv("QVRLX_BENCH", (dir / "bench.json").c_str(), 1);
    ASSERT_EQ(qvbench::load((dir / "bench.json").string()), "");
    start_bare();
    ASSERT_EQ(select_dmm_by_name(dmm), "");
    // The module as the Resources menu leaves it chosen: its model text and resource.
    SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, model.c_str());
    SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, "PXI1::11::INSTR");
    // Answers the Init popup so init_instruments does not wait; on failure the message shows the
    // results text and the last popup.
    ui_headless::AddPopupRule("Init", "ok");
    ASSERT_EQ(init_instruments(), 1) << results()
                                     << (ui_headless::PopupLog().empty()
                                             ? ""
                                             : ui_headless::PopupLog().back().text);
    // Results are cleared so later reads hold only what the test's own steps wrote.
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
}

int RelayBench::step(const char* name) const {
    StepFunction fn = find_step(name);
    EXPECT_NE(fn, nullptr) << name;
    // -99 marks an unregistered step and differs from the 1, 0, 2 and -1 results the tests check.
    return fn ? fn() : -99;
}

int RelayBench::flags(int slot, int row, int column) const {
    return MATRIX[slot][row][column].flags;
}
int RelayBench::relay(int slot, int row, int column) const {
    return MATRIX[slot][row][column].relay;
}

std::string RelayBench::results() const {
    std::string text;
    GetTextBoxText(UI_Handle, IVPUI_RESULT_DISP, &text);
    return text;
}

std::string RelayBench::console() const {
    std::string text;
    for (const auto& line : GetConsoleLines())
        text += line + "\n";
    return text;
}

std::vector<std::string> RelayBench::summary_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(results());
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // A block runs from this heading to the next empty line or line starting with '*'; lines
        // from several blocks are all collected.
        if (line.rfind("during test the following relays", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.empty() || line[0] == '*') {
            inside = false;
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

void RelayBench::set_check(int control, bool on) const {
    SetCtrlVal(UI_Handle, control, on ? 1 : 0);
}

std::string RelayBench::read_file(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void RelayBench::expect_failed(const std::string& text, const std::string& label, bool first) const {
    const std::string all = results();
    const std::string failed = text + "\n********** FAIL **********\n";
    const auto at = all.find(failed);
    ASSERT_NE(at, std::string::npos) << failed << "\n" << all.substr(0, 4000);
    if (first) {
        // The first "********** FAIL" in the whole text must sit just past `text` and its newline.
        EXPECT_EQ(all.find("********** FAIL"), at + text.size() + 1) << "an earlier FAIL";
    }
    const auto tag = all.find('#', at + failed.size());
    // The label is taken from the first '#' after the banner and compared with its newline, so
    // "#4" never matches "#42".
    EXPECT_EQ(all.substr(tag, label.size() + 1), label + "\n");
}

std::string crosspoint_fault(const char* kind, int subunit, int row, int column, double ohms) {
    // An ohms value of zero or below leaves the "ohms" member out.
    return ohms > 0 ? fmt::format(R"({{"kind": "{}", "ohms": {}, "subunit": {}, "row": {}, "column": {}}})",
                                  kind, ohms, subunit, row, column)
                    : fmt::format(R"({{"kind": "{}", "subunit": {}, "row": {}, "column": {}}})", kind,
                                  subunit, row, column);
}

std::string channel_fault(const char* kind, int subunit, int channel, double ohms) {
    return ohms > 0
               ? fmt::format(R"({{"kind": "{}", "ohms": {}, "subunit": {}, "channel": {}}})", kind, ohms,
                             subunit, channel)
               : fmt::format(R"({{"kind": "{}", "subunit": {}, "channel": {}}})", kind, subunit, channel);
}
