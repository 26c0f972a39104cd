// A started executive on the headless run-time, in a scratch directory of its own (the panel
// state files are written to the current directory), with test steps the tests script.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "ui/ui.h"

// The steps "t_pass", "t_fail", "t_error", "t_cancel" return 1, 0, 2, -1; "t_script" and
// "t_script2" run these functions (1 when empty).
extern std::function<int()> script_step;
extern std::function<int()> script_step2;

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// How often `what` occurs in `text`.
int count_of(const std::string& text, const std::string& what);

class ExecFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;
    RuvLaunch launch;
    bool started = false;

    void SetUp() override;
    void TearDown() override;

    void write_file(const std::string& name, const std::string& text) const;
    // Writes the test list and starts up; the list is read from dir/qv-rlx.ruv.
    void start(const std::string& ruv);
    void shutdown();

    std::string results() const;
    void check(int index) const; // the operator's click on a list entry
    void run() const;            // the operator presses RUN
    std::string item(int index) const;
    bool item_checked(int index) const;
    int dimmed(int control) const;
    int led_colour() const;
    int num(int control) const;
    void set_log(const std::string& name, bool append) const;
};
