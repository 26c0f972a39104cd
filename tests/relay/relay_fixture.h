// The program started headless on a virtual bench holding one module, with the bench DMM
// selected and the instruments initialised, in a scratch directory of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_name.h"
#include <gtest/gtest.h>

class RelayBench : public ::testing::Test {
protected:
    std::filesystem::path dir;
    bool started = false;

    void SetUp() override;
    void TearDown() override;

    // A bench with one module of `model` (and `extra` JSON members such as "faults"), the bench
    // DMM and that module selected, and Initialize run. `dmm` as the batch option names it.
    void open(const std::string& model, const std::string& extra = "",
              const std::string& dmm = "custom:bench");
    // Starts the program without a bench module (display tests fill MATRIX themselves).
    void start_bare();

    int step(const char* name) const; // runs a registered step directly
    int flags(int slot, int row, int column) const;
    int relay(int slot, int row, int column) const;
    std::string results() const;
    std::string console() const;
    // The lines the fault summary wrote ("DC1 K35", "BANK2 K7", ...), in order.
    std::vector<std::string> summary_lines() const;
    void set_check(int control, bool on) const; // a check box of the main panel
    std::string read_file(const std::filesystem::path& path) const;
    // The results window reports the step `text` as FAIL with `label` after it; with `first`,
    // no FAIL comes before it.
    void expect_failed(const std::string& text, const std::string& label, bool first = false) const;
};

// A model code as a test name: "KM-621-1-10/8/2" -> "KM_621_1_10_8_2".
inline std::string model_test_name(std::string_view code) {
    return test_name(code);
}

// A fault in bench JSON.
std::string crosspoint_fault(const char* kind, int subunit, int row, int column, double ohms = 0);
std::string channel_fault(const char* kind, int subunit, int channel, double ohms = 0);
