// The small markup that list items and the results window carry: colour prefixes
// ("\033fgRRGGBB", "\033bgRRGGBB", "\033fgdefault", "\033bgdefault"), tab codes ("\033pNNNl",
// a position in pixels and the alignment l, c or r) and the "__" shortcut markers of labels.
// The model keeps the raw text; the views use these to show it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvui {

struct MarkupSegment {
    std::string text;
    int fg = -1, bg = -1; // 0xRRGGBB, -1 = the control's own colour
    int tab = -1;         // pixel position where this segment starts, -1 = right after the last
    char align = 'l';
};

// Splits a label into runs of one colour; a colour or tab code starts a new run. An escape
// that is none of the codes above is dropped, the text after it kept.
std::vector<MarkupSegment> parse_markup(std::string_view raw);
// The label as plain text (tab codes become one blank).
std::string strip_markup(std::string_view raw);
// "R__UN" -> "R&UN" for Qt: "__" marks the shortcut letter, a literal '&' is doubled.
std::string qt_mnemonic(std::string_view label);
// A toggle's "off|on" label, split; without '|' both are the label.
std::pair<std::string, std::string> toggle_labels(std::string_view label);

} // namespace qvui
