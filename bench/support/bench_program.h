// The program started for a benchmark: headless, in virtual time, in a scratch directory of its own,
// on a virtual bench, with the bench DMM selected.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Starts the program once per benchmark process: writes benchJson as the bench file ("demo": the
// built-in demo bench) in a new scratch directory named after name, which also holds the DMM cards'
// calibration files, answers the popups whose title holds the first of a pair of answers
// with its second (and every other popup with "ok"), starts the run-time on a test list (by default
// one that initialises the instruments), and selects the bench DMM. False when any of that fails.
bool start_bench_program(const std::string& name, const std::string& benchJson,
                         const std::vector<std::pair<std::string, std::string>>& answers = {},
                         const std::string& testList = "Initialize init_instruments\n");

// Selects the bench's module at resource and initialises the instruments, with no DMM wait.
bool use_bench_module(const std::string& resource);
