/*
 * Keeps a name-to-function table of test steps, filled by REGISTER_STEP objects in other files'
 * static initialisers, and answers lookups by exact name; a second registration under the same
 * name replaces the first.
 */
#include "exec/step_registry.h"

#include <algorithm>
#include <map>

namespace {
// Function-local, so registrations from other files' static initialisers find it built.
std::map<std::string, StepFunction, std::less<>>& steps() {
    static std::map<std::string, StepFunction, std::less<>> table;
    return table;
}
} // namespace

StepRegistration::StepRegistration(const char* name, StepFunction fn) {
    steps()[name] = fn;
}

StepFunction find_step(std::string_view name) {
    auto it = steps().find(name);
    return it == steps().end() ? nullptr : it->second;
}

std::vector<std::string> registered_steps() {
    std::vector<std::string> names;
    // The map is ordered by name, so the list comes out sorted without a separate sort.
    for (const auto& [name, fn] : steps())
        names.push_back(name);
    return names;
}
