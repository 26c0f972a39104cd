/*
 * Turns the parsed lines of a test list into steps: each line's name and function text are made
 * displayable, and the function is looked up in the step registry. A line the parser flagged, or
 * whose function is not registered, becomes a step with a problem text and no function.
 * read_test_list stops at RUV_MAX_ENTRIES steps and adds one note.
 */
#include "exec/testlist_file.h"

#include <fmt/format.h>

#include "seqlist/testlist_file.h"

namespace {

// A name fit for the list: control bytes shown as '?', cut to the name field.
std::string shown_name(const std::string& word) {
    std::string out;
    // At most 81 bytes are kept, then each byte below 0x20 and 0x7F becomes '?', so "A\tB" shows
    // as "A?B".
    for (char c : word.substr(0, 81)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    return out;
}

TestStep make_step(const TestListLine& line) {
    TestStep step;
    step.name = shown_name(line.name);
    step.function_name = shown_name(line.function);
    // A parser problem takes precedence, and then no lookup is made, so such a step never has a
    // function even if its function name is registered.
    if (!line.problem.empty()) {
        step.problem = "its line in the test list " + line.problem;
    } else {
        step.function = find_step(line.function);
        if (!step.function)
            step.problem =
                fmt::format("the step function \"{}\" is not available in this program", line.function);
    }
    return step;
}

} // namespace

TestListRead read_test_list(std::istream& in) {
    TestListRead result;
    for (const auto& line : ParseTestList(in, RUV_MAX_ENTRIES)) {
        // A line arriving once 2000 steps are held ends reading, and the note gives that line's
        // number, for example "lines from 2014 on" when comments and blanks came before.
        if (result.steps.size() == RUV_MAX_ENTRIES) {
            result.notes.push_back(
                fmt::format("the test list holds more than {} tests; lines from {} on are left out",
                            RUV_MAX_ENTRIES, line.number));
            break;
        }
        result.steps.push_back(make_step(line));
    }
    return result;
}
