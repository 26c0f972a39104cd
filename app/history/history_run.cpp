/*
 * Builds the history's text keys and times: a random version 4 UUID in the usual dashed hex form,
 * and a UTC timestamp in ISO 8601 form from epoch seconds.
 */
#include "history/history_run.h"

#include <ctime>
#include <random>

#include <fmt/format.h>

std::string new_run_uuid() {
    std::random_device rd;
    unsigned char b[16];
    // Each of the four draws fills four bytes, low byte first, so sixteen bytes take four calls.
    for (int i = 0; i < 16; i += 4) {
        const unsigned v = rd();
        for (int k = 0; k < 4; ++k)
            b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string s;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += fmt::format("{:02x}", b[i]);
    }
    return s;
}

std::string iso_time(double epoch_seconds) {
    // The cast drops the fraction, so 12.9 seconds prints as second 12.
    const std::time_t t = static_cast<std::time_t>(epoch_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
