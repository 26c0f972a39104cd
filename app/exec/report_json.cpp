// The report as data; its shape is published in schema/qv-rlx-report.schema.json.
#include <cmath>

#include <nlohmann/json.hpp>

#include "exec/report.h"

namespace {

// Over-range readings (1e99) and the open-path limit (1e35) are numbers JSON holds; a reading
// that is not a number is written as null.
nlohmann::json number(double v) {
    // NaN and both infinities fail isfinite and become null; every finite value, including the
    // large over-range markers, stays a number.
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

} // namespace

// Builds one nlohmann::json object whose keys come out in sorted order, since the default json
// type keeps objects in a std::map.
std::string report_json(const RunRecord& run, const FaultMapData& map) {
    using nlohmann::json;
    json j;
    j["format"] = "qv-rlx-report";
    j["version"] = 2;
    j["program"] = run.release;
    j["virtual_bench"] = run.virtual_bench;
    // The first ten characters of the ISO text from iso8601_now are its year-month-day part; an
    // empty started_at gives an empty date.
    j["date"] = run.started_at.substr(0, 10);
    j["start"] = run.started_at;
    j["finish"] = run.finished_at;
    j["elapsed_seconds"] = run.elapsed;
    j["stopped"] = run.stopped;
    j["passes"] = run.passes;
    // The fault map's module text wins, and the panel text recorded at run start is the fallback;
    // the serial comes from the map alone.
    j["module"] = {{"type", map.module.empty() ? run.module : map.module},
                   {"resource", map.resource.empty() ? run.module_resource : map.resource},
                   {"serial", map.serial}};
    j["dmm"] = {{"name", run.dmm}, {"resource", run.dmm_resource}};
    json limits = json::array();
    for (const auto& line : run.limits) {
        std::string name, unit;
        double value = 0;
        // Limit lines that split_limit_line rejects are left out, so the array may be shorter than
        // run.limits.
        if (split_limit_line(line, &name, &value, &unit))
            limits.push_back({{"name", name}, {"value", number(value)}, {"unit", unit}});
    }
    j["limits"] = limits;
    json steps = json::array();
    for (const auto& s : run.steps)
        steps.push_back({{"name", s.name},
                         {"function", s.function},
                         {"pass", s.pass},
                         {"outcome", step_outcome_name(s.outcome)},
                         {"result", s.result},
                         {"seconds", s.seconds},
                         {"faults", s.faults}});
    j["steps"] = steps;
    // The key is written only after folding has happened, so an absent folded_steps means every
    // step is in steps.
    if (!run.folded.empty()) {
        json folded = json::array();
        for (const auto& f : run.folded)
            folded.push_back({{"name", f.name},
                              {"function", f.function},
                              {"first_pass", f.first_pass},
                              {"last_pass", f.last_pass},
                              {"passed", f.counts.passed},
                              {"failed", f.counts.failed},
                              {"errored", f.counts.errored},
                              {"not_run", f.counts.not_run},
                              {"stopped", f.counts.stopped},
                              {"seconds", f.seconds},
                              {"fault_lines", f.fault_lines}});
        j["folded_steps"] = folded;
    }
    // count_steps adds the folded tallies to the kept steps, so the summary covers the whole run
    // even after folding.
    const StepCounts c = count_steps(run);
    j["summary"] = {{"steps_passed", c.passed},
                    {"steps_failed", c.failed},
                    {"steps_errored", c.errored},
                    {"steps_not_run", c.not_run},
                    {"steps_stopped", c.stopped},
                    {"verdicts_passed", run.verdicts_passed},
                    {"verdicts_failed", run.verdicts_failed},
                    {"faulty_relays", faulty_relay_names(map)},
                    {"drifting_relays", drifting_relay_labels(map)}};
    json banks = json::array();
    for (const auto& b : map.banks)
        banks.push_back({{"bank", b.bank},
                         {"title", b.title},
                         {"rows", b.rows},
                         {"columns", b.columns},
                         {"isolation", b.isolation}});
    json relays = json::array();
    for (const auto& r : map.relays) {
        json e = {{"bank", r.bank},
                  {"row", r.row},
                  {"column", r.column},
                  {"kind", r.kind},
                  {"name", r.name},
                  {"relay", r.relay},
                  {"label", relay_label(map, r)},
                  {"flags", r.flags},
                  {"class", relay_class_name(r.cls)},
                  {"shade", relay_shade_name(r.shade)}};
        // group is left out when it is zero and deciding when it is empty, and neither is written
        // for an undiagnosed relay.
        if (r.diagnosed) {
            e["diagnosed"] = true;
            if (r.group) e["group"] = r.group;
            if (!r.deciding.empty()) e["deciding"] = r.deciding;
        }
        // The reading object is present only for relays that have one; each bound goes through
        // number(), so a non-finite bound becomes null.
        if (r.has_reading)
            e["reading"] = {{"ohms", number(r.reading)},
                            {"low", number(r.low)},
                            {"high", number(r.high)},
                            {"mode", r.mode},
                            {"step", r.step_text}};
        relays.push_back(std::move(e));
    }
    // An indent of one space with ensure_ascii off keeps UTF-8 text as it is; the replace handler
    // substitutes bytes that are not valid UTF-8 instead of throwing.
    j["fault_map"] = {{"valid", map.valid}, {"banks", banks}, {"relays", relays}};
    // Texts from modules and replies may hold bytes that are not UTF-8: replace, never throw.
    return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}
