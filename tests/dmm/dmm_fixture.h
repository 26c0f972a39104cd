// The program started on the headless run-time in a scratch directory, with a test list of the
// instrument steps, and helpers to script DMM readings and read what the operator would see.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exec/ruv_eng.h"
#include "ui/ui.h"

class DmmFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;
    RuvLaunch launch;
    bool started = false;

    void SetUp() override;
    void TearDown() override;

    // Starts the program on the demo bench, or on the bench of this JSON text.
    void start(const std::string& bench = "demo");
    std::string results() const;
    void clear_results() const;
    std::string ctrl_text(int control) const;
    double ctrl_num(int control) const;
    // Popups shown since the last clear, as "title | text" lines.
    static std::vector<std::string> popups();
    static std::string fake_plugin(int mode); // path of tests' plug-in number `mode`
};

// Scripted readings for the path measurement: each read hands out the next reading (the last one
// repeats), with status `status`; `reads` counts them.
struct ScriptedDmm {
    static std::vector<double> readings;
    static int status;
    static int reads;
    static int read(int dmm, double* value);
    // Routes `kind` to the script (and makes it the selected DMM).
    static void use(int kind, std::vector<double> values, int readStatus = 0);
    static void restore();
};
