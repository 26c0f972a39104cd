// Any bytes as a test list: the reader keeps within its limits, and every entry either runs or
// says why it cannot.
#include <cstdlib>
#include <sstream>
#include <string>

#include "exec/testlist_file.h"

namespace {
int fuzz_step() {
    return 1;
}
REGISTER_STEP(fuzz_step);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const TestListRead read = read_test_list(in);
    if (read.steps.size() > RUV_MAX_ENTRIES) std::abort();
    for (const TestStep& step : read.steps) {
        if (step.name.empty() || step.name.size() > 81) std::abort();
        for (unsigned char c : step.name) {
            if (c < 0x20 || c == 0x7F) std::abort();
        }
        if ((step.function == nullptr) == step.problem.empty()) std::abort();
    }
    return 0;
}
