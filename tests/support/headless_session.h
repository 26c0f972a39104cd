// What every test of the program does around itself: a scratch directory as the current
// directory (the program writes its state files there), virtual time, and the headless run-time
// with popups that nobody answered reported as failures.
#pragma once

#include <filesystem>
#include <string>

// Enters a new scratch directory named after `prefix` and starts the headless run-time.
// Returns the directory; fails the test (fatally) when either cannot be set up.
std::filesystem::path begin_headless_session(const std::string& prefix);
// Reports the unanswered popups, ends the run-time, returns to the previous directory and
// removes the scratch directory.
void end_headless_session(const std::filesystem::path& dir);
