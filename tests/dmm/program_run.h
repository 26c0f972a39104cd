// The program run as the operator runs it, in batch mode, with what it printed and its exit status.
#pragma once

#include <string>

struct ProgramRun {
    int exit_code = -1; // -1: it did not end normally
    std::string out, err;
};

// Runs QVRLX_BIN with `args` (a shell word list, quoted by the caller) and `env` (NAME=VALUE words)
// before it.
ProgramRun run_program(const std::string& args, const std::string& env = "");
