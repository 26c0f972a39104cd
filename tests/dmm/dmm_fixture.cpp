/*
 * Prepares a headless session on a virtual bench for the DMM tests and gives them the program's
 * result box, control values and popup log. ScriptedDmm replaces the reader of a DMM kind with one
 * that replays fixed values under a fixed status, and restore undoes that for all kinds. SetUp
 * resets the DMM globals and loads the demo bench. start optionally writes another bench, writes a
 * run file and starts the program. TearDown shuts the program down only if start got that far.
 */
#include "dmm_fixture.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/test_customDMMdll.h"
#include "exec/ruv_ui.h"
#include "headless_session.h"
#include "qvclock/clock.h"
#include "relay/display_matrix.h"
#include "switch/init_matrix.h"
#include "switchbench/bench.h"

std::vector<double> ScriptedDmm::readings;
int ScriptedDmm::status = 0;
int ScriptedDmm::reads = 0;

// Replays the readings in order and repeats the last once they run out: {1, 2} reads as 1, 2, 2
// and so on, and an empty list reads 0. Every call returns the same status.
int ScriptedDmm::read(int, double* value) {
    *value = readings.empty() ? 0.0 : readings[std::min<std::size_t>(reads, readings.size() - 1)];
    ++reads;
    return status;
}

void ScriptedDmm::use(int kind, std::vector<double> values, int readStatus) {
    readings = std::move(values);
    status = readStatus;
    reads = 0;
    selectedDMM = kind;
    set_dmm_reader(kind, read);
}

void ScriptedDmm::restore() {
    // Clears the reader for each of the eight one-bit kinds, 1, 2, 4 up to 128.
    for (int kind = 1; kind <= 128; kind <<= 1)
        set_dmm_reader(kind, nullptr);
}

void DmmFixture::SetUp() {
    unsetenv("QVRLX_CUSTOM_DMM");
    // The switch driver picks its backend once per process: every test runs on a virtual bench,
    // the demo chassis unless the test names another.
    setenv("QVRLX_BENCH", "demo", 1);
    ASSERT_EQ(qvbench::load("demo"), "");
    unload_custom_dmm();
    dir = begin_headless_session("qvrlx-dmm");
    ASSERT_FALSE(dir.empty());
    selectedDMM = 0;
    dmm_initialized = 0;
    DMMERROR = 0;
    nDmm = 0;
    DMM_resource[0] = '\0';
    launch = RuvLaunch{};
    launch.program_path = (dir / "qv-rlx").string();
}

void DmmFixture::TearDown() {
    ScriptedDmm::restore();
    if (started) ruv_shutdown(launch);
    end_headless_session(dir);
    unload_custom_dmm();
    unsetenv("QVRLX_CUSTOM_DMM");
}

void DmmFixture::start(const std::string& bench) {
    // An empty text or "demo" keeps the demo bench that SetUp loaded.
    if (!bench.empty() && bench != "demo") {
        std::ofstream(dir / "bench.json") << bench;
        std::string source = (dir / "bench.json").string();
        setenv("QVRLX_BENCH", source.c_str(), 1);
        ASSERT_EQ(qvbench::load(source), ""); // the chassis is per process; replace it
    }
    // The run file names the initialize, custom DMM and close entries the program starts with.
    std::ofstream(dir / "qv-rlx.ruv") << "Initialize init_instruments\nCustomDMM test_customDMMdll\n"
                                         "Close close_instruments\n";
    ASSERT_EQ(ruv_startup(launch), 0);
    // The failing ASSERT above returns early, so started is only set after a successful startup,
    // and TearDown never shuts down a program that did not start.
    started = true;
    clear_results();
}

std::string DmmFixture::results() const {
    std::string text;
    GetTextBoxText(UI_Handle, IVPUI_RESULT_DISP, &text);
    return text;
}

void DmmFixture::clear_results() const {
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
}

std::string DmmFixture::ctrl_text(int control) const {
    std::string text;
    GetCtrlVal(UI_Handle, control, &text);
    return text;
}

double DmmFixture::ctrl_num(int control) const {
    double v = 0;
    GetCtrlVal(UI_Handle, control, &v);
    return v;
}

std::vector<std::string> DmmFixture::popups() {
    std::vector<std::string> lines;
    for (const auto& p : ui_headless::PopupLog())
        lines.push_back(p.title + " | " + p.text);
    return lines;
}

std::string DmmFixture::fake_plugin(int mode) {
    return program_directory() + "/libfakedmm" + std::to_string(mode) + ".so";
}
