// Single faults injected on the bench over every family, each run through the family's steps as
// one recorded run: the diagnosis classifies the faulty relay faulty (or suspect, beside a series
// partner the verdicts cannot tell apart), no other relay faulty, and a sound module clean.
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "recorded_run.h"
#include "relay_fixture.h"
#include "ui/ui.h"

namespace {

// One module family: its bench model, extra bench JSON placed before any fault, and the steps run
// as one recorded run.
struct Family {
    const char* name;
    const char* model;
    const char* extra;
    std::vector<const char*> steps;
};

const Family kMatrix{"matrix", "KM-821-1-x4", "", {"adapter_check", "scan_matrix_bank1"}};
const Family kMux{
    "multiplexer", "KM-621-1-10/8/2", "", {"adapter_check", "scan_mux_bank1", "scan_mux_bank2"}};
const Family kKora{"KORA single bus",
                   "KM-398-1-x8",
                   R"("daughter_cards": 2)",
                   {"adapter_check", "scan_DC1", "scan_DC2", "scan_all_isolation"}};
const Family kDual{"KORA dual bus",
                   "KM-398-1-M-x8",
                   R"("daughter_cards": 2)",
                   {"adapter_check", "scan_DC1", "scan_DC2", "scan_all_isolation"}};
const Family k992{"KM-992",
                  "KM-992-1-x4",
                  R"("daughter_cards": 2)",
                  {"adapter_check", "scan_DC1", "scan_DC2", "scan_all_isolation"}};
const Family kUncommitted{"uncommitted", "KM-241-1", "", {"scan_uncommitted"}};
const Family kFormC{"Form C", "KM-575-1", "", {"scan_uncommitted"}};
const Family kTrib8{"Tributary 8", "KM-435-1", "", {"TributaryDaisyChain", "TributaryDaisyChainQuickTest"}};
const Family kTrib16{"Tributary 16", "KM-379-1", "", {"TributaryDaisyChain", "TributaryDaisyChainQuickTest"}};

struct Case {
    std::string name;
    const Family* family;
    std::string fault;                 // bench JSON of one fault, "" = a sound module
    int bank = 0, row = 0, column = 0; // where the diagnosis must find it
    // Faults whose verdicts no explanation of one or two relays meets yet (the wiring model
    // lacks something the run needs): the run stays undiagnosed and the fault map keeps the
    // classes of the relay tests' flags. None at present; name them in kKnownGaps.
    bool explained = true;
};

constexpr std::array<const char*, 0> kKnownGaps{};

// A name containing an entry of kKnownGaps is a gap unless it is a sound or "high" case, so only
// welded and open faults can be unexplained. With the list empty this always returns false.
bool known_gap(const std::string& name) {
    for (const char* gap : kKnownGaps)
        if (name.find(gap) != std::string::npos && name.find("sound") == std::string::npos &&
            name.find("high") == std::string::npos)
            return true;
    return false;
}

// Ohms is written only when positive, so welded and open faults carry none.
std::string iso_fault(const char* kind, int dc, int row, double ohms) {
    return ohms > 0 ? fmt::format(R"({{"kind": "{}", "ohms": {}, "daughter_card": {}, "row": {}}})", kind,
                                  ohms, dc, row)
                    : fmt::format(R"({{"kind": "{}", "daughter_card": {}, "row": {}}})", kind, dc, row);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // Each location gets three cases: welded, open, and a high resistance of 10 ohms.
    const std::vector<std::pair<const char*, double>> kinds = {{"welded", 0}, {"open", 0}, {"high", 10}};
    // Names read family_kind_where, such as "matrix_open_last". Bank, row and column are where the
    // diagnosis must name the relay.
    auto each_kind = [&](const Family& f, const char* where, auto fault, int bank, int row, int column) {
        for (const auto& [kind, ohms] : kinds)
            out.push_back(
                {fmt::format("{}_{}_{}", f.name, kind, where), &f, fault(kind, ohms), bank, row, column});
    };
    // One sound case per family, with no fault to find.
    for (const Family* f :
         {&kMatrix, &kMux, &kKora, &kDual, &k992, &kUncommitted, &kFormC, &kTrib8, &kTrib16})
        out.push_back({fmt::format("{}_sound", f->name), f, ""});
    // Matrix: first and last crosspoint.
    each_kind(
        kMatrix, "first", [](const char* k, double o) { return crosspoint_fault(k, 1, 1, 1, o); }, 1, 1, 1);
    each_kind(
        kMatrix, "last", [](const char* k, double o) { return crosspoint_fault(k, 1, 4, 24, o); }, 1, 4, 24);
    // Multiplexer: first channel of bank 1, last of bank 2.
    each_kind(
        kMux, "first", [](const char* k, double o) { return channel_fault(k, 1, 1, o); }, 1, 1, 1);
    // channel_fault(k, 2, 8) is looked for at bank 2, row 1, column 8.
    each_kind(
        kMux, "last", [](const char* k, double o) { return channel_fault(k, 2, 8, o); }, 2, 1, 8);
    // KORA families: first crosspoint of DC1, last of DC2, and the isolation relays of the first
    // and the reference (last) rows.
    for (const Family* f : {&kKora, &kDual, &k992}) {
        // x and y are 46 and 8 for the KORA families, and 55 and 4 for KM-992. The last crosspoint
        // is given as bank 1, row y, column 2 * x (92 for KORA) and looked for at bank 2, row y,
        // column x.
        const int x = f == &k992 ? 55 : 46, y = f == &k992 ? 4 : 8;
        each_kind(
            *f, "first", [](const char* k, double o) { return crosspoint_fault(k, 1, 1, 1, o); }, 1, 1, 1);
        each_kind(
            *f, "last", [=](const char* k, double o) { return crosspoint_fault(k, 1, y, 2 * x, o); }, 2, y,
            x);
        // Isolation relays are looked for in row 0 with the fault's row as the column. On KORA,
        // iso_fault(k, 2, 8) is expected at bank 2, row 0, column 8.
        each_kind(
            *f, "iso_first", [](const char* k, double o) { return iso_fault(k, 1, 1, o); }, 1, 0, 1);
        each_kind(
            *f, "iso_reference", [=](const char* k, double o) { return iso_fault(k, 2, y, o); }, 2, 0, y);
    }
    for (const Family* f : {&kUncommitted, &kFormC}) {
        const int last = f == &kFormC ? 48 : 16;
        each_kind(
            *f, "first", [](const char* k, double o) { return channel_fault(k, 1, 1, o); }, 1, 1, 1);
        each_kind(
            *f, "last", [=](const char* k, double o) { return channel_fault(k, 1, last, o); }, 1, 1, last);
    }
    // Tributary faults go to bank 2 for the first channel and bank 5 for the last, channel 8 or
    // 16.
    for (const Family* f : {&kTrib8, &kTrib16}) {
        const int last = f == &kTrib8 ? 8 : 16;
        each_kind(
            *f, "first", [](const char* k, double o) { return channel_fault(k, 2, 1, o); }, 2, 1, 1);
        each_kind(
            *f, "last", [=](const char* k, double o) { return channel_fault(k, 5, last, o); }, 5, 1, last);
    }
    // explained is set from each case's final name once all cases exist.
    for (auto& c : out)
        c.explained = !known_gap(c.name);
    return out;
}

// Lets gtest show a failing case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Figures per family, printed when the table has run.
struct Figures {
    int faults = 0, named = 0, wrongly_faulty = 0, sound = 0, sound_clean = 0, suspects = 0, undiagnosed = 0;
};
// A function-local static is built on first call, so the tests and the environment's TearDown
// share one map keyed by family name.
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}
struct PrintFigures : ::testing::Environment {
    void TearDown() override {
        for (const auto& [family, f] : figures())
            std::printf("diagnosis figures %-16s faults %2d named %2d undiagnosed %2d other-faulty %2d "
                        "other-suspect %2d sound %d clean %d\n",
                        family.c_str(), f.faults, f.named, f.undiagnosed, f.wrongly_faulty, f.suspects,
                        f.sound, f.sound_clean);
    }
};
// Registered during static initialisation, so gtest runs TearDown and prints the figures after
// every test; gtest owns the environment.
const auto* const print_figures = ::testing::AddGlobalTestEnvironment(new PrintFigures);

class Diagnosis : public RelayBench, public ::testing::WithParamInterface<Case> {};

TEST_P(Diagnosis, NamesTheInjectedRelayAndNoOther) {
    const Case& c = GetParam();
    // The family's extra JSON and the fault list are joined with a comma only when extra is
    // non-empty. KORA with a fault gives "daughter_cards": 2, "faults": [...].
    const std::string extra =
        std::string(c.family->extra) +
        (c.fault.empty() ? "" : std::string(*c.family->extra ? ", " : "") + "\"faults\": [" + c.fault + "]");
    ASSERT_NO_FATAL_FAILURE(open(c.family->model, extra));
    ui_headless::AddPopupRule("verify selftest adapter", "yes");
    ui_headless::AddPopupRule("FAIL detected", "ok");
    const RunRecord& run = recorded_run(c.family->steps);
    Figures& fig = figures()[c.family->name];
    int wrong = 0, suspects = 0;
    const RelayDiagnosis* target = nullptr;
    std::string named;
    // The target is found by place, whatever its class. Every faulty or suspect relay goes into
    // named for the failure messages, and the others besides the target are counted as wrong or
    // suspects.
    for (const auto& d : run.diagnosis) {
        const bool isTarget = d.relay.bank == c.bank && d.relay.row == c.row && d.relay.column == c.column;
        if (isTarget) target = &d;
        if (d.cls != DiagClass::Faulty && d.cls != DiagClass::Suspect) continue;
        named += relay_id_text(d.relay, "B") + " " + diag_class_name(d.cls) + "; ";
        if (isTarget) continue;
        if (d.cls == DiagClass::Faulty)
            ++wrong;
        else
            ++suspects;
    }
    fig.wrongly_faulty += wrong;
    fig.suspects += suspects;
    // A sound module is clean only with no failed verdict and no relay named faulty or suspect.
    if (c.fault.empty()) {
        ++fig.sound;
        const bool clean = run.verdicts_failed == 0 && named.empty();
        fig.sound_clean += clean;
        EXPECT_TRUE(clean) << named;
        return;
    }
    ++fig.faults;
    ASSERT_GT(run.verdicts_failed, 0) << "the steps did not catch the fault";
    // An unexplained case must stay undiagnosed. Once it is diagnosed, the test fails so it is
    // moved among the others.
    if (!c.explained) {
        ++fig.undiagnosed;
        EXPECT_FALSE(run.diagnosed) << "now explained: count it with the others\n" << named;
        return;
    }
    ASSERT_TRUE(run.diagnosed) << "no explanation of one or two faulty relays";
    // target stays null when the diagnosis lists nothing at that place, which counts as not found.
    // Suspect is accepted for a series partner that the verdicts cannot separate.
    const bool found = target && (target->cls == DiagClass::Faulty || target->cls == DiagClass::Suspect);
    fig.named += found;
    EXPECT_TRUE(found) << named;
    EXPECT_EQ(wrong, 0) << named;
}

// Test names take only letters, digits and '_', so every other character becomes '_': "KORA single
// bus_open_first" becomes "KORA_single_bus_open_first".
INSTANTIATE_TEST_SUITE_P(Bench, Diagnosis, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

} // namespace
