// The fault map as an SVG picture: each bank a grid of relays coloured by result, the K number
// written on every failed relay and shown on hover (an SVG title) on all of them.
#include <algorithm>

#include <fmt/format.h>

#include "exec/report.h"

namespace {

// Pixel sizes: one relay cell, the row label column on the left, a bank title band, and the gap
// below each bank.
constexpr int kCellW = 34, kCellH = 16, kLabelW = 34, kTitleH = 22, kGap = 14;

// Any shade other than these four counts as failed and gets its relay name drawn inside the cell.
bool failed(RelayShade s) {
    return s != RelayShade::Passed && s != RelayShade::Untested && s != RelayShade::Unverified &&
           s != RelayShade::Drifting;
}

// The hover text is the relay label and its class, with a welded mark and the reading in four
// significant digits when present.
std::string hover(const FaultMapData& map, const RelayEntry& r) {
    std::string t = relay_label(map, r) + ": " + relay_class_name(r.cls);
    if (r.shade == RelayShade::Welded) t += " (welded)";
    if (r.has_reading) t += fmt::format(", {:.4g} Ohm", r.reading);
    return t;
}

} // namespace

// The width starts from the legend at 120 px per entry and grows to fit the widest bank: 16
// columns give 34 + 16·34 + 8 = 586. Each bank adds a title band, its rows plus one isolation row,
// and a gap: 8 rows with isolation add 22 + 9·16 + 14 = 180.
std::string fault_map_svg(const FaultMapData& map) {
    int width = static_cast<int>(relay_shade_legend().size()) * 120;
    int height = kTitleH + 8;
    for (const auto& b : map.banks) {
        width = std::max(width, kLabelW + std::max(b.columns, b.isolation) * kCellW + 8);
        height += kTitleH + (b.rows + (b.isolation ? 1 : 0)) * kCellH + kGap;
    }
    std::string s;
    // Reserves about 190 bytes per relay plus room for the header, the legend and the labels, so
    // the string seldom reallocates.
    s.reserve(map.relays.size() * 190 + 4096);
    s += fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" "
                     "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"9\">\n",
                     width, height);
    int x = 0;
    for (RelayShade shade : relay_shade_legend()) {
        s +=
            fmt::format("<rect x=\"{}\" y=\"4\" width=\"14\" height=\"14\" fill=\"#{:06X}\" stroke=\"#555\"/>"
                        "<text x=\"{}\" y=\"15\" font-size=\"11\">{}</text>\n",
                        x + 2, relay_shade_colour(shade), x + 20, relay_shade_name(shade));
        x += 120;
    }
    int y0 = kTitleH + 8;
    std::size_t i = 0;
    for (const auto& b : map.banks) {
        s += fmt::format("<text x=\"0\" y=\"{}\" font-size=\"12\" font-weight=\"bold\">{}</text>\n", y0 + 14,
                         xml_escape(b.title));
        const int top = y0 + kTitleH;
        for (int row = 1; row <= b.rows; ++row)
            s += fmt::format("<text x=\"0\" y=\"{}\">Y{}</text>\n", top + (row - 1) * kCellH + 11, row);
        if (b.isolation) s += fmt::format("<text x=\"0\" y=\"{}\">Iso</text>\n", top + b.rows * kCellH + 11);
        // map.relays must be grouped by bank in the order of map.banks: i carries over between
        // banks, and the loop for a bank ends at the first relay of another bank.
        for (; i < map.relays.size() && map.relays[i].bank == b.bank; ++i) {
            const RelayEntry& r = map.relays[i];
            const int cx = kLabelW + (r.column - 1) * kCellW;
            // Row 0 is the isolation row, drawn under the last Y row; row r is drawn at (r − 1)
            // cells down.
            const int cy = top + (r.row == 0 ? b.rows : r.row - 1) * kCellH;
            s += fmt::format("<g><title>{}</title><rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" "
                             "fill=\"#{:06X}\" stroke=\"#fff\"/>",
                             xml_escape(hover(map, r)), cx, cy, kCellW, kCellH, relay_shade_colour(r.shade));
            if (failed(r.shade))
                s += fmt::format("<text x=\"{}\" y=\"{}\" fill=\"{}\">{}</text>", cx + 2, cy + 11,
                                 r.shade == RelayShade::HighContact ? "#000" : "#fff", xml_escape(r.name));
            s += "</g>\n";
        }
        // The next bank starts below this one's rows, its isolation row if any, and the gap,
        // matching the height summed above.
        y0 = top + (b.rows + (b.isolation ? 1 : 0)) * kCellH + kGap;
    }
    s += "</svg>\n";
    return s;
}
