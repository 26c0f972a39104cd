// Reading the defined test list (".ruv"): one test a line, "NAME FUNCTION", "#" starts a comment.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "exec/ruv_eng.h"

// Entries read at most; the rest of a longer file is left out with a note.
inline constexpr std::size_t RUV_MAX_ENTRIES = 2000;

struct TestListRead {
    std::vector<TestStep> steps;
    std::vector<std::string> notes; // problems with the file as a whole, for the results window
};

// Parses a test list. Lines with a problem (too long, one word, bytes that are not text, a
// function this program does not hold) are kept with their problem text, so the operator sees
// them in the list and they report an error when run.
TestListRead read_test_list(std::istream& in);
