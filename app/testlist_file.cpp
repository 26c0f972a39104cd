/*
 * Reads a test list from a stream in 4096-byte blocks and builds lines of at most RUV_MAX_LINE
 * bytes. Each line that is not empty, not starting with '#' and not all blanks becomes a TestStep,
 * named by its first word and bound to the step function its second word names. Faults of a line
 * are written into the step's problem text rather than stopping the read. Once RUV_MAX_ENTRIES
 * steps exist, further step lines are dropped and one note gives the number of the first line
 * dropped.
 */
#include "testlist_file.h"

#include <fmt/format.h>

namespace {

// The six C whitespace bytes, compared directly so the result does not depend on the locale.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Plain text: printable ASCII, blanks, and well-formed UTF-8.
bool is_text(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !is_blank(static_cast<char>(c))) || c == 0x7F) return false;
            ++i;
            continue;
        }
        // Lead bytes C0, C1, F5 and above, and continuation bytes standing first, give -1 and
        // reject the text.
        const int extra = c >= 0xC2 && c <= 0xDF   ? 1
                          : c >= 0xE0 && c <= 0xEF ? 2
                          : c >= 0xF0 && c <= 0xF4 ? 3
                                                   : -1;
        // i + extra is the index of the last continuation byte, so a sequence cut off by the end
        // of the line fails here.
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (is_blank(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A name fit for the list: control bytes shown as '?', cut to the name field.
std::string shown_name(const std::string& word) {
    std::string out;
    // Cut to 81 bytes.
    for (char c : word.substr(0, 81)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    return out;
}

TestStep make_step(const std::string& line, bool too_long) {
    TestStep step;
    const auto words = split_words(line);
    // finish_line only passes lines that hold at least one word, so at(0) has an element.
    step.name = shown_name(words.at(0));
    if (words.size() > 1) step.function_name = shown_name(words[1]);
    // Checks run in this order, so a line both too long and holding non-text bytes reports only
    // its length.
    if (too_long) {
        step.problem = fmt::format("its line in the test list is longer than {} characters", RUV_MAX_LINE);
    } else if (!is_text(line)) {
        step.problem = "its line in the test list holds bytes that are not text";
    } else if (words.size() < 2) {
        step.problem = "its line in the test list names no step function";
    } else {
        step.function = find_step(words[1]);
        if (!step.function) {
            step.problem = fmt::format("the step function \"{}\" is not available in this program", words[1]);
        }
    }
    return step;
}

} // namespace

TestListRead read_test_list(std::istream& in) {
    TestListRead result;
    std::string line;
    bool too_long = false;
    int line_no = 0;
    auto finish_line = [&] {
        ++line_no;
        // Only a '#' in the first byte marks a comment; one after leading blanks does not.
        if (!line.empty() && line[0] != '#' && !split_words(line).empty()) {
            // The note is added once, with the number of the first line dropped; line_no counts
            // every line, blank and comment lines included.
            if (result.steps.size() == RUV_MAX_ENTRIES) {
                if (result.notes.empty()) {
                    result.notes.push_back(
                        fmt::format("the test list holds more than {} tests; lines from {} on are left out",
                                    RUV_MAX_ENTRIES, line_no));
                }
            } else {
                result.steps.push_back(make_step(line, too_long));
            }
        }
        line.clear();
        too_long = false;
    };
    char buf[4096];
    while (in) {
        in.read(buf, sizeof buf);
        const auto got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            const char c = buf[i];
            // A '\r' before '\n' stays in the line, where split_words treats it as a blank.
            if (c == '\n') {
                finish_line();
            } else if (line.size() < RUV_MAX_LINE) {
                line += c;
            } else if (c != '\r') {
                too_long = true;
            }
        }
    }
    // A last line without a closing '\n' is still handled.
    if (!line.empty()) finish_line();
    return result;
}
