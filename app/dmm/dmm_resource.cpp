/*
 * Checks and converts the DMM resource an operator types: parse_card_number accepts only a whole
 * non-negative decimal, dmm_resource_refusal returns the reason an answer is refused (too long, or
 * not a card number where one is needed), and inhouse_dmm_number reads the number a resource
 * begins with. The menu stores a resource only after the refusal check returns an empty reason.
 */
#include "dmm/dmm_resource.h"

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "exec/shared_state.h"

bool parse_card_number(const std::string& text, int* number) {
    int n = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars neither skips blanks nor takes '+'. "2" passes; "2a", " 2", "-1", "" and
    // out-of-range numbers fail and leave *number untouched.
    if (ec != std::errc{} || end != text.data() + text.size() || n < 0) return false;
    *number = n;
    return true;
}

std::string dmm_resource_refusal(const std::string& answer, bool cardNumber, const std::string& current) {
    if (answer.size() > DMM_RESOURCE_MAX)
        return fmt::format("the resource name \"{}\" is longer than {} characters\n\nthe current "
                           "resource {} is kept",
                           answer, DMM_RESOURCE_MAX, current);
    int number = 0;
    // Length is checked first, so an over-long card answer gets the length reason.
    if (cardNumber && !parse_card_number(answer, &number))
        return fmt::format(
            "\"{}\" is not a DMM number (0=1st DMM 1=2nd DMM)\n\nthe current resource {} is kept", answer,
            current);
    return {};
}

int inhouse_dmm_number(const char* resource) {
    const char* s = resource;
    while (*s == ' ' || *s == '\t')
        ++s;
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    // For example, " 3xyz" gives 3, while "1001", "-2" and "abc" give -1.
    return end != s && n >= 0 && n <= 1000 ? static_cast<int>(n) : -1;
}
