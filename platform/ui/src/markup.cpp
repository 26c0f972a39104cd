/*
 * Turns the raw text of list items and labels into styled runs. parse_markup walks the text byte
 * by byte and, at each escape byte, hands the rest to apply_code, which recognises a colour or tab
 * code and reports how many bytes it used. Each recognised code closes the current run and opens a
 * new one that keeps the colours but resets the tab and alignment. strip_markup builds plain text
 * from those runs. qt_mnemonic and toggle_labels are separate label transforms that share no state
 * with the parser.
 */
#include "markup.h"

#include <cctype>

namespace qvui {

namespace {

// Reads exactly the first six characters and ignores the rest, so "ff0080xyz" gives 0xff0080.
// Fewer than six characters, or any non-hex digit among them, fails and leaves *out untouched.
bool hex6(std::string_view s, int* out) {
    if (s.size() < 6) return false;
    int v = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = s[static_cast<std::size_t>(i)];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    *out = v;
    return true;
}

// Length of the code after an escape, applying it to `seg`; 0 = not a code.
std::size_t apply_code(std::string_view rest, MarkupSegment& seg) {
    int colour = 0;
    for (const char* which : {"fg", "bg"}) {
        if (rest.substr(0, 2) != which) continue;
        int& target = which[0] == 'f' ? seg.fg : seg.bg;
        // Returns 9, the two letters plus the seven of "default"; -1 restores the control's own
        // colour.
        if (rest.substr(2, 7) == "default") {
            target = -1;
            return 9;
        }
        // Returns 8, the two letters plus six hex digits. "fg" followed by anything else is not a
        // code, so the loop returns 0 rather than trying "bg".
        if (hex6(rest.substr(2), &colour)) {
            target = colour;
            return 8;
        }
        return 0;
    }
    // Takes at most five digits (i stops at 6), then requires l, c or r. For example, "p120c" sets
    // tab 120 and align 'c' and returns 5. "pc" (no digits) or a missing alignment letter returns
    // 0.
    if (!rest.empty() && rest[0] == 'p') {
        std::size_t i = 1;
        int pos = 0;
        while (i < rest.size() && i < 6 && std::isdigit(static_cast<unsigned char>(rest[i])))
            pos = pos * 10 + (rest[i++] - '0');
        if (i == 1 || i >= rest.size() || (rest[i] != 'l' && rest[i] != 'c' && rest[i] != 'r')) return 0;
        seg.tab = pos;
        seg.align = rest[i];
        return i + 1;
    }
    return 0;
}

} // namespace

// Example: "a\033fgff0000b" gives two runs, "a" with default colours and "b" in red. An empty run
// is dropped unless it carries a tab, so a tab code followed by nothing still keeps its position.
std::vector<MarkupSegment> parse_markup(std::string_view raw) {
    std::vector<MarkupSegment> out;
    MarkupSegment cur;
    std::size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] != '\033') {
            cur.text += raw[i++];
            continue;
        }
        MarkupSegment next = cur;
        next.text.clear();
        next.tab = -1;
        next.align = 'l';
        const std::size_t used = apply_code(raw.substr(i + 1), next);
        i += 1 + used;
        // Only the escape byte itself is skipped, so the characters that followed it stay in the
        // current run's text.
        if (used == 0) continue; // an unknown escape: dropped
        if (!cur.text.empty() || cur.tab >= 0) out.push_back(std::move(cur));
        cur = std::move(next);
    }
    if (!cur.text.empty() || cur.tab >= 0) out.push_back(std::move(cur));
    return out;
}

// Example: "Name\033p100lValue" gives "Name Value". A tab run at the very start adds no leading
// blank.
std::string strip_markup(std::string_view raw) {
    std::string out;
    for (const auto& seg : parse_markup(raw)) {
        if (seg.tab >= 0 && !out.empty()) out += ' ';
        out += seg.text;
    }
    return out;
}

// Example: "R__UN" gives "R&UN" and "A&B" gives "A&&B". With "___", the first pair becomes '&' and
// the third underscore is kept, giving "&_".
std::string qt_mnemonic(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label.substr(i, 2) == "__") {
            out += '&';
            ++i;
        } else if (label[i] == '&') {
            out += "&&";
        } else {
            out += label[i];
        }
    }
    return out;
}

// Splits at the first '|' only, so "Off|On|X" gives "Off" and "On|X", and "|On" gives an empty off
// label.
std::pair<std::string, std::string> toggle_labels(std::string_view label) {
    const auto bar = label.find('|');
    if (bar == std::string_view::npos) return {std::string(label), std::string(label)};
    return {std::string(label.substr(0, bar)), std::string(label.substr(bar + 1))};
}

} // namespace qvui
