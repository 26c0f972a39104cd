/*
 * Shared fixture for the executive tests. It registers test steps with fixed return codes (1, 0, 2
 * and -1) and two more whose bodies are replaceable functions, gives each test its own headless
 * session directory, and adds helpers that drive and read the main window. SetUp resets the
 * globals a run reads, so each test starts as a program just launched. start() writes qv-rlx.ruv
 * before startup, because startup reads that file, and TearDown shuts down only a program that
 * start() brought up.
 */
#include "exec_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "dmm/all_dmm_functions.h"
#include "exec/log_file.h"
#include "exec/param_setup.h"
#include "exec/run_record.h"
#include "exec/step_registry.h"
#include "headless_session.h"
#include "qvclock/clock.h"
#include "relay/display_matrix.h"
#include "switch/init_matrix.h"

// The body of t_script. When it is null, t_script just passes, returning 1.
std::function<int()> script_step;
std::function<int()> script_step2;

namespace {
int t_pass() {
    return 1;
}
int t_fail() {
    return 0;
}
int t_error() {
    return 2;
}
int t_cancel() {
    return -1;
}
int t_script() {
    return script_step ? script_step() : 1;
}
int t_script2() {
    return script_step2 ? script_step2() : 1;
}
REGISTER_STEP(t_pass);
REGISTER_STEP(t_fail);
REGISTER_STEP(t_error);
REGISTER_STEP(t_cancel);
REGISTER_STEP(t_script);
REGISTER_STEP(t_script2);
} // namespace

void ExecFixture::SetUp() {
    dir = begin_headless_session("qvrlx-exec");
    ASSERT_FALSE(dir.empty());
    // Cleared on every test, so a lambda that captures a finished test's locals is never called
    // again.
    script_step = nullptr;
    script_step2 = nullptr;
    // An empty log name, so no test inherits the previous test's log.
    Log_File[0] = '\0';
    set_module_offset_finder(nullptr);
    isRcard = 0;
    AorB = 0;
    LastRunRecord = {}; // as in a program just started: no run to report yet
    // The program path lies in the session directory, so the program's files are looked up there.
    launch = RuvLaunch{(dir / "qv-rlx").string(), "", true, true};
}

void ExecFixture::TearDown() {
    // Shuts down only a program that start() brought up.
    if (started) shutdown();
    script_step = nullptr;
    script_step2 = nullptr;
    end_headless_session(dir);
}

void ExecFixture::write_file(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // The search starts again one byte after each hit, so overlapping matches count: "aaa" holds
    // "aa" twice.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void ExecFixture::start(const std::string& ruv) {
    write_file("qv-rlx.ruv", ruv);
    ASSERT_EQ(ruv_startup(launch), 0);
    // Set only after startup returned 0, since a failed ASSERT leaves start() early.
    started = true;
}

void ExecFixture::shutdown() {
    ruv_shutdown(launch);
    started = false;
}

std::string ExecFixture::results() const {
    std::string text;
    GetTextBoxText(UI_Handle, IVPUI_RESULT_DISP, &text);
    return text;
}

void ExecFixture::check(int index) const {
    ui_headless::ClickListItem(UI_Handle, IVPUI_TEST_NAM, index);
}

void ExecFixture::run() const {
    ui_headless::PressButton(UI_Handle, IVPUI_RUNBUTTON);
}

std::string ExecFixture::item(int index) const {
    std::string label;
    GetLabelFromIndex(UI_Handle, IVPUI_TEST_NAM, index, &label);
    return label;
}

bool ExecFixture::item_checked(int index) const {
    int checked = 0;
    IsListItemChecked(UI_Handle, IVPUI_TEST_NAM, index, &checked);
    return checked != 0;
}

int ExecFixture::dimmed(int control) const {
    int value = 0;
    GetCtrlAttribute(UI_Handle, control, ATTR_DIMMED, &value);
    return value;
}

int ExecFixture::led_colour() const {
    int colour = 0;
    GetCtrlAttribute(UI_Handle, IVPUI_RESULTINDICATOR, ATTR_ON_COLOR, &colour);
    return colour;
}

int ExecFixture::num(int control) const {
    double value = 0;
    GetCtrlVal(UI_Handle, control, &value);
    // The value is cut toward zero, so 2.9 reads as 2.
    return static_cast<int>(value);
}

void ExecFixture::set_log(const std::string& name, bool append) const {
    ASSERT_TRUE(set_log_file_name((dir / name).string()));
    ui_headless::CommitValue(UI_Handle, IVPUI_LOGONOFF, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_OVER_APPND, append ? 1.0 : 0.0);
    // Turning logging on through the control must have enabled it.
    ASSERT_EQ(Logging_Enabled, 1);
}
