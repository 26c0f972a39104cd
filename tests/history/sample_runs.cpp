/*
 * Builds a made-up HistoryRun from a SampleRunShape: one module, two passed steps, one contact
 * reading per contact path, one isolation reading per isolation path and one relay per contact
 * path. The verdict counts and the outcome are then taken from the readings' passed flags.
 */
#include "sample_runs.h"

#include <fmt/format.h>

// 64 X positions per Y: i = 0 gives "DC1 Y1 X1 closed", i = 63 gives "DC1 Y1 X64 closed" and i =
// 64 gives "DC1 Y2 X1 closed".
std::string sample_contact_label(int i) {
    return fmt::format("DC1 Y{} X{} closed", i / 64 + 1, i % 64 + 1);
}

HistoryRun sample_run(const SampleRunShape& s) {
    HistoryRun r;
    r.uuid = new_run_uuid();
    r.station = s.station;
    r.program = "QV-RLX   Rev 2.4.2";
    r.started_at = s.started_at;
    r.finished_at = s.started_at + 60;
    r.virtual_bench = true;
    r.dmm_kind = "TVX880";
    r.dmm_resource = "PXI0::12::INSTR";
    r.dmm_identity = "TVX880 card 1, serial 4711";
    r.limits = "Rcontact1: 2.00 Ohm\nMin Risolation: 100000.00 Ohm";
    r.outcome = "passed";
    r.modules.push_back(
        {s.model, s.serial, "rev B", "PXI1::15::INSTR", "X 64, Y 8, daughter cards 2", "DC1 DC2"});
    r.steps.push_back({"Initialize", "init_instruments", 1, "passed", 1, 1.5});
    r.steps.push_back({"KORA scan", "scan_all", 1, "passed", 1, 40.0});
    for (int i = 0; i < s.contact_paths; ++i) {
        // With contact_ohms 0.5 and i = 9 this gives 0.5 + 0.001 * 2 = 0.502. Only path 0 adds
        // rise_on_first, and a path passes when its reading is at most limit.
        const double ohms = s.contact_ohms + (i == 0 ? s.rise_on_first : 0) + 0.001 * (i % 7);
        r.readings.push_back({0, 1, sample_contact_label(i), fmt::format("K{}", i + 1), "closed", 2, ohms, 0,
                              s.limit, ohms <= s.limit});
    }
    for (int i = 0; i < s.isolation_paths; ++i)
        r.readings.push_back({0, 1, fmt::format("DC1 Y{} isolation open", i + 1), fmt::format("K{}", 900 + i),
                              "open", 0, 1e99, 1e5, 1e35, true});
    for (int i = 0; i < s.contact_paths; ++i)
        r.relays.push_back({0, fmt::format("DC1 K{}", i + 1), "functional", 2 + i % 3});
    // Starts with every reading counted as passed, then moves one count to verdicts_failed for
    // each failing reading; a single failure makes the outcome "failed".
    r.verdicts_passed = static_cast<long long>(r.readings.size());
    for (const auto& x : r.readings)
        if (!x.passed) {
            --r.verdicts_passed;
            ++r.verdicts_failed;
            r.outcome = "failed";
        }
    return r;
}
