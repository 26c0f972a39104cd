// The report as one HTML page with nothing outside it: styles inline, the fault map as SVG.
#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "exec/report.h"

namespace {

// The class names here match row_class and the failed and drifting row markers below; an outcome
// name with no rule here leaves its rows unshaded.
const char* kStyle = R"(<style>
body{font-family:DejaVu Sans,Arial,sans-serif;font-size:13px;margin:16px;color:#222}
h1{font-size:20px;margin:0 0 8px}h2{font-size:16px;margin:20px 0 6px}
table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 8px;text-align:left;vertical-align:top}
th{background:#eee}.passed{background:#c8f0c8}.failed{background:#f6c0c0}.errored{background:#fff3a0}
.notrun{background:#e4e4e4}.drifting{background:#b2dfdf}.stopped{background:#ffc880}.virtual{background:#ffd320;border:2px solid #c00;padding:8px;font-weight:bold;margin-bottom:10px}
pre{margin:0;font-size:11px}.map{overflow-x:auto;border:1px solid #ccc;padding:4px}
</style>
)";

// A row's style class: the outcome's name, in one word.
const char* row_class(StepOutcome o) {
    // NotRun becomes "notrun" to match its CSS class; every other outcome uses step_outcome_name
    // as it stands, so those names must match the classes above.
    return o == StepOutcome::NotRun ? "notrun" : step_outcome_name(o);
}

// Only the value is escaped; the name goes into the markup as given.
void header_row(std::string& h, const char* name, const std::string& value) {
    h += fmt::format("<tr><th>{}</th><td>{}</td></tr>\n", name, xml_escape(value));
}

// A relay without a reading gives an empty cell; mode 0 shows a low limit, 1 a window and any
// other mode a high limit, with {:.4g} printing 1234.56 as 1235.
std::string reading_text(const RelayEntry& r) {
    if (!r.has_reading) return "";
    switch (r.mode) {
    case 0:
        return fmt::format("{:.4g} Ohm (low limit {:.4g})", r.reading, r.low);
    case 1:
        return fmt::format("{:.4g} Ohm (window {:.4g} to {:.4g})", r.reading, r.low, r.high);
    default:
        return fmt::format("{:.4g} Ohm (high limit {:.4g})", r.reading, r.high);
    }
}

} // namespace

std::string report_html(const RunRecord& run, const FaultMapData& map) {
    std::string h;
    // Only an estimate of about 400 bytes per relay plus a fixed part; the string still grows past
    // it when needed.
    h.reserve(map.relays.size() * 400 + 16384);
    h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
    // Only the first ten characters of started_at go into the title, or the whole string if it is
    // shorter.
    h += fmt::format("<title>QV-RLX report {} {}</title>\n", xml_escape(map.module),
                     xml_escape(run.started_at.substr(0, 10)));
    h += kStyle;
    h += "</head><body>\n";
    if (run.virtual_bench)
        h += "<div class=\"virtual\">VIRTUAL BENCH: simulated modules and DMM, not a hardware test</div>\n";
    h += "<h1>QV-RLX test report</h1>\n<table>\n";
    header_row(h, "Program", run.release);
    // The fault map's own identity is preferred; the run record fills in only where the map's
    // field is empty.
    header_row(h, "Module", map.module.empty() ? run.module : map.module);
    header_row(h, "Resource", map.resource.empty() ? run.module_resource : map.resource);
    header_row(h, "Serial", map.serial);
    header_row(h, "DMM", run.dmm + (run.dmm_resource.empty() ? "" : "  (" + run.dmm_resource + ")"));
    header_row(h, "Bench", run.virtual_bench ? "VIRTUAL BENCH" : "hardware");
    header_row(h, "Start", run.started_at);
    header_row(h, "Finish", run.finished_at);
    header_row(h, "Elapsed", fmt::format("{:.2f} s", run.elapsed));
    header_row(h, "Ended", run.stopped ? "stopped by the operator" : "complete");
    h += "</table>\n";

    const StepCounts c = count_steps(run);
    h += fmt::format(
        "<h2>Steps</h2>\n<p>{} passed, {} failed, {} errored, {} not run, {} stopped; verdicts {} "
        "passed, {} failed</p>\n",
        c.passed, c.failed, c.errored, c.not_run, c.stopped, run.verdicts_passed, run.verdicts_failed);
    // Drifting relays still pass, so they are named here apart from the failures.
    const std::vector<std::string> drifting = drifting_relay_labels(map);
    if (!drifting.empty()) {
        std::string names;
        for (const auto& name : drifting)
            names += (names.empty() ? "" : ", ") + xml_escape(name);
        h += "<p class=\"drifting\">Drifting relays (still passing): " + names + "</p>\n";
    }
    // Folded rows exist only for long loops; each row covers a range of passes of one step and
    // turns red if any of those passes failed.
    if (!run.folded.empty()) {
        h += "<p>The earliest passes of this long loop, per "
             "step:</p>\n<table>\n<tr><th>Passes</th><th>Step</th>"
             "<th>Function</th><th>Passed</th><th>Failed</th><th>Errored</th><th>Not run</th><th>Stopped</th>"
             "<th>Time (s)</th><th>Fault lines</th></tr>\n";
        for (const auto& f : run.folded)
            h += fmt::format("<tr{}><td>{} to {}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
                             "<td>{}</td><td>{}</td><td>{:.3f}</td><td>{}</td></tr>\n",
                             f.counts.failed ? " class=\"failed\"" : "", f.first_pass, f.last_pass,
                             xml_escape(f.name), xml_escape(f.function), f.counts.passed, f.counts.failed,
                             f.counts.errored, f.counts.not_run, f.counts.stopped, f.seconds, f.fault_lines);
        h += "</table>\n";
    }
    h += "<table>\n<tr><th>Pass</th><th>Step</th><th>Function</th><th>Result</th><th>Time (s)</th>"
         "<th>Fault lines</th></tr>\n";
    // One row per recorded step in record order, with each fault line in its own pre block.
    for (const auto& s : run.steps) {
        std::string faults;
        for (const auto& f : s.faults)
            faults += "<pre>" + xml_escape(f) + "</pre>";
        h += fmt::format(
            "<tr class=\"{}\"><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{:.3f}</td><td>{}</td></tr>\n",
            row_class(s.outcome), s.pass, xml_escape(s.name), xml_escape(s.function),
            step_outcome_name(s.outcome), s.seconds, faults);
    }
    h += "</table>\n<h2>Fault map</h2>\n<div class=\"map\">\n";
    // A map that is not valid gets a note in place of the SVG.
    h += map.valid ? fault_map_svg(map) : std::string("<p>no module was initialised</p>\n");
    h += "</div>\n<h2>Relay classification</h2>\n";
    h += "<table>\n<tr><th>Relay</th><th>Position</th><th>Class</th><th>Flags</th><th>Deciding reading</th>"
         "<th>Step text</th><th>Deciding verdicts</th></tr>\n";
    // The faulty relays first, in map order, so that a long list opens with what needs attention.
    auto faulty = [](const RelayEntry& r) {
        return r.cls != RelayClass::Functional && r.cls != RelayClass::Unverified &&
               r.cls != RelayClass::Drifting;
    };
    std::vector<const RelayEntry*> listed;
    for (const auto& r : map.relays)
        if (r.cls != RelayClass::Untested) listed.push_back(&r);
    // stable_partition keeps map order inside both the faulty group and the rest.
    std::stable_partition(listed.begin(), listed.end(), [&](const RelayEntry* r) { return faulty(*r); });
    for (const RelayEntry* entry : listed) {
        const RelayEntry& r = *entry;
        const bool bad = faulty(r);
        // Row 0 marks an isolation relay; any other relay prints as bank, Y row and X column.
        const std::string position = r.row == 0 ? fmt::format("{} isolation {}", r.bank, r.column)
                                                : fmt::format("{} Y{} X{}", r.bank, r.row, r.column);
        std::string deciding;
        for (const auto& d : r.deciding)
            deciding += "<div>" + xml_escape(d) + "</div>";
        // Faulty rows are shaded red, drifting rows teal, and all other rows stay unshaded.
        h += fmt::format(
            "<tr{}><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
            bad                             ? " class=\"failed\""
            : r.cls == RelayClass::Drifting ? " class=\"drifting\""
                                            : "",
            xml_escape(relay_label(map, r)), position,
            std::string(relay_class_name(r.cls)) + (r.shade == RelayShade::Welded ? " (welded)" : ""),
            r.flags, reading_text(r), xml_escape(r.step_text), deciding);
    }
    h += "</table>\n<h2>Parameter settings</h2>\n<table>\n";
    // One row for each limit line the run recorded, in the record's order.
    for (const auto& line : run.limits)
        h += "<tr><td>" + xml_escape(line) + "</td></tr>\n";
    h += "</table>\n</body></html>\n";
    return h;
}
