/*
 * Lets the operator choose a VISA instrument from a search instead of typing its resource.
 * is_find_answer spots the request in a prompt answer, and pick_found_instrument searches, lists
 * the results and reads the choice. list_instruments prints the same search for batch use.
 */
#include "dmm/dmm_find.h"

#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "ui/ui.h"
#include "visa/visa.h"

bool is_find_answer(const std::string& answer) {
    std::string a;
    for (char c : answer)
        a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The answer must match exactly after lowercasing, so "FIND" matches but " find" with a
    // leading space does not.
    return a == "find";
}

std::string pick_found_instrument(const char* title, const std::string& current) {
    const auto found = qvvisa::find_instruments(DMM_FIND_TIMEOUT_MS);
    if (found.empty()) {
        MessagePopup(title,
                     fmt::format("no instrument answered within {} s\n\nthe current resource {} is kept",
                                 DMM_FIND_TIMEOUT_MS / 1000, current)
                         .c_str());
        return {};
    }
    std::string text = "instruments found:\n\n";
    for (std::size_t i = 0; i < found.size(); ++i)
        text += fmt::format("{:2}  {}\n    {}\n", i + 1, found[i].resource, found[i].identification);
    text +=
        fmt::format("\nenter the number of the instrument (or a resource name)\n\n current: {}\n\n - if no "
                    "input the current value will be used -",
                    current);
    std::string answer;
    // A cancelled prompt, a non-zero status, keeps the current resource.
    if (PromptPopup(title, text.c_str(), &answer, 255) != 0) return {};
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
        answer.pop_back();
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front())))
        answer.erase(0, 1);
    std::size_t number = 0;
    auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), number);
    // Only an answer made entirely of digits counts as a number. "2" picks the second entry, "2x"
    // is returned as typed text, and an empty answer fails to parse and comes back as "", which
    // keeps the current resource.
    if (ec == std::errc{} && end == answer.data() + answer.size()) {
        if (number >= 1 && number <= found.size()) return found[number - 1].resource;
        MessagePopup(title,
                     fmt::format("there is no instrument {} in the list\n\nthe current resource {} is kept",
                                 answer, current)
                         .c_str());
        return {};
    }
    return answer;
}

int list_instruments(std::FILE* out, unsigned timeoutMs) {
    const auto found = qvvisa::find_instruments(timeoutMs);
    for (const auto& f : found)
        std::fprintf(out, "%s  %s\n", f.resource.c_str(), f.identification.c_str());
    // The list is printed first; the status only tells whether anything answered.
    if (found.empty()) {
        std::fprintf(stderr, "qv-rlx: no instrument answered within %u ms\n", timeoutMs);
        return 2;
    }
    return 0;
}
