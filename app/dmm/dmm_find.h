// The instruments present, for the operator to pick instead of typing a resource: the "Find"
// answer of the VISA resource prompts, and --list-instruments of the command line.
#pragma once

#include <cstdio>
#include <string>

// Milliseconds the search waits for answers.
inline constexpr unsigned DMM_FIND_TIMEOUT_MS = 2000;

// True when a prompt answer asks for the search ("find", any case).
bool is_find_answer(const std::string& answer);

// Searches, lists what answered in a prompt titled `title` and returns the resource picked
// (by its number, or typed), or "" when nothing was picked or nothing answered (then a popup
// says so and `current` is kept).
std::string pick_found_instrument(const char* title, const std::string& current);

// Batch mode: one line per instrument found ("RESOURCE  IDENTIFICATION") on `out`; 0 when at
// least one answered, 2 when none did (with a line on standard error).
int list_instruments(std::FILE* out, unsigned timeoutMs = DMM_FIND_TIMEOUT_MS);
