// Readable names for parameterised test cases: ctest and gtest show them instead of an index or a
// byte dump of the parameter.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

// Any text as a test name: letters and digits kept, every other run of bytes one underscore.
inline std::string test_name(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "empty" : name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P: the case is named by the text `label` makes of it.
template <class Label> auto name_by(Label label) {
    return [label](const auto& info) { return test_name(label(info.param)); };
}

// Name generator for cases whose parameter is itself a text.
inline constexpr auto name_by_text = [](const auto& info) { return test_name(info.param); };
