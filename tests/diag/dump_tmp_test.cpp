/*
 * Prints the judged readings of one recorded run chosen through the environment. DUMP_MODEL names
 * the module, and the test skips without it. DUMP_EXTRA adds bench text, DUMP_STEPS lists the
 * steps separated by commas, and DUMP_N caps the printed readings at 40 by default. Each line
 * gives the expectation, P or F, the reading, its limits, the label with newlines turned to bars,
 * and the closed relays with their places.
 */
#include "recorded_run.h"
#include "relay_fixture.h"
#include "ui/ui.h"
#include <cstdio>
#include <cstdlib>
using DumpTmp = RelayBench;
TEST_F(DumpTmp, Dump) {
    const char* m = getenv("DUMP_MODEL");
    if (!m) GTEST_SKIP();
    ASSERT_NO_FATAL_FAILURE(open(m, getenv("DUMP_EXTRA") ? getenv("DUMP_EXTRA") : ""));
    ui_headless::AddPopupRule("verify selftest adapter", "yes");
    std::vector<const char*> steps;
    std::string s = getenv("DUMP_STEPS");
    static std::vector<std::string> keep;
    size_t a = 0;
    while (true) {
        // At the last piece b is npos, so b - a reaches past the end and substr takes the rest:
        // "s1,s2" gives "s1" then "s2", and an empty string still gives one empty name.
        auto b = s.find(',', a);
        keep.push_back(s.substr(a, b - a));
        if (b == std::string::npos) break;
        a = b + 1;
    }
    for (auto& k : keep)
        steps.push_back(k.c_str());
    const RunRecord& run = recorded_run(steps);
    int n = 0;
    int lim = getenv("DUMP_N") ? atoi(getenv("DUMP_N")) : 40;
    for (const auto& r : run.readings) {
        if (n++ >= lim) break;
        std::string lab = r.label;
        for (auto& c : lab)
            if (c == '\n') c = '|';
        printf("%s %s %.3g [%g,%g] %s :", path_expect_name(r.expect), r.passed ? "P" : "F", r.reading, r.low,
               r.high, lab.c_str());
        for (const auto& id : closed_relays_of(run, r))
            printf(" %s(%d,%d,%d)", relay_id_text(id, "B").c_str(), id.bank, id.row, id.column);
        printf("\n");
    }
    printf("readings %zu\n", run.readings.size());
}
