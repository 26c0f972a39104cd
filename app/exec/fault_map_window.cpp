/*
 * Builds the grid picture of a fault map and keeps the window that shows it current.
 * fault_map_picture turns each bank into a block of coloured cells. The open call, the File menu
 * callback and the refresh all draw from collect_fault_map, and each stamps last_redraw, which the
 * refresh throttle compares against. A run observer forces one last redraw when the reports are
 * made.
 */
#include "exec/fault_map_window.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "exec/report.h"
#include "exec/run_record.h"
#include "exec/step_registry.h"

namespace {

// Wall time, not the run-time's clock: the throttle is about what the operator sees.
using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
// The zero time point lies long before now, so the first throttled refresh is never held back.
Clock::time_point last_redraw{};

// Only the failure shades and suspect carry the relay's name; the other cells are told apart by
// colour and tip.
bool written_on(RelayShade s) {
    return s != RelayShade::Passed && s != RelayShade::Untested && s != RelayShade::Unverified &&
           s != RelayShade::Drifting;
}

} // namespace

GridPicture fault_map_picture(const FaultMapData& map) {
    GridPicture pic;
    pic.title = map.module.empty() ? "Fault Map" : "Fault Map " + map.module;
    for (RelayShade s : relay_shade_legend())
        pic.legend.push_back({relay_shade_colour(s), relay_shade_name(s)});
    std::size_t i = 0;
    for (const auto& b : map.banks) {
        GridBlock block;
        block.title = b.title;
        // One extra row holds the isolation relays, placed last. Example: 8 rows and 4 isolation
        // entries give 9 rows, and the row-0 relays are drawn in row 9.
        block.rows = b.rows + (b.isolation ? 1 : 0);
        block.columns = std::max(b.columns, b.isolation);
        for (int y = 1; y <= b.rows; ++y)
            block.rowLabels.push_back(fmt::format("Y{}", y));
        if (b.isolation) block.rowLabels.push_back("Iso");
        // i runs on across banks, so the relays must come bank by bank in the order of map.banks;
        // the first entry with another bank number ends this block.
        for (; i < map.relays.size() && map.relays[i].bank == b.bank; ++i) {
            const RelayEntry& r = map.relays[i];
            GridCell c;
            c.row = r.row == 0 ? b.rows + 1 : r.row;
            c.column = r.column;
            c.colour = relay_shade_colour(r.shade);
            if (written_on(r.shade)) c.text = r.name;
            c.tip = relay_label(map, r) + ": " + relay_class_name(r.cls);
            if (r.shade == RelayShade::Welded) c.tip += " (welded)";
            c.key = relay_id_text(relay_id_of(r), map.bank_word); // as the run's readings name it
            if (r.has_reading) c.tip += fmt::format("\n{:.4g} Ohm  {}", r.reading, r.step_text);
            block.cells.push_back(std::move(c));
        }
        pic.blocks.push_back(std::move(block));
    }
    return pic;
}

void fault_map_window_open() {
    // Any back end other than Qt opens no window at all.
    if (CurrentUiBackend() != UiBackend::Qt) return;
    ShowGridWindow(fault_map_picture(collect_fault_map()));
    last_redraw = Clock::now();
}

void fault_map_window_refresh(bool now) {
    int visible = 0;
    GetGridWindowVisibility(&visible);
    if (!visible) return;
    const auto t = Clock::now();
    if (!now && t - last_redraw < kRedrawInterval) return;
    last_redraw = t;
    UpdateGridWindow(fault_map_picture(collect_fault_map()));
}

namespace {
// An open picture shows the end of the run, with the diagnosis and drift, not 250 ms before it.
void redraw_at_run_end(RunRecord&) {
    fault_map_window_refresh(true);
}
const RunObserverRegistration picture_observer{
    {"fault map picture", kObserveReports, nullptr, redraw_at_run_end}};
} // namespace

void IVPMENU_FaultMap(int, int, void*, int) {
    const FaultMapData map = collect_fault_map();
    if (!map.valid) {
        MessagePopup("Fault Map", "no module has been initialized: select step Initialize and run it first");
        return;
    }
    ShowGridWindow(fault_map_picture(map));
    last_redraw = Clock::now();
}
REGISTER_MENU_CALLBACK(IVPMENU_FaultMap);
