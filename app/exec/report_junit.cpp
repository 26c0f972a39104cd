// The report as JUnit XML: one test case per step run (or not run), failures with their fault
// lines, so that CI systems show a run as they show unit tests. A step that STOP cut short is an
// error of type "stopped": a stopped run is never shown green.
#include <fmt/format.h>

#include "exec/report.h"

namespace {

// The JUnit schema's timestamp is an xs:dateTime in local time without a zone.
std::string junit_timestamp(const std::string& iso) {
    // Keeps the first 19 characters, the date and time up to the seconds, and drops the offset
    // that iso8601_now appends.
    return iso.substr(0, 19);
}

// Test cases by what they count as in the suite's attributes.
struct CaseTally {
    // tests counts every case; at most one of the other three is raised per case, and a passing
    // case raises none.
    std::size_t tests = 0, failures = 0, errors = 0, skipped = 0;
};

std::string step_case(const RunRecord& run, const StepRecord& s, CaseTally& t) {
    // The pass is added only when run.passes is above 1, so the same step in different passes gets
    // distinct case names.
    const std::string name = run.passes > 1 ? fmt::format("{} (pass {})", s.name, s.pass) : s.name;
    std::string x = fmt::format("<testcase name=\"{}\" classname=\"{}\" time=\"{:.3f}\"", xml_escape(name),
                                xml_escape(s.function), s.seconds);
    std::string faults;
    // Each fault line is ended with a newline; the joined text is escaped once and becomes the
    // body of the failure or error element.
    for (const auto& f : s.faults)
        faults += f + "\n";
    ++t.tests;
    switch (s.outcome) {
    case StepOutcome::Passed:
        return x + "/>\n";
    case StepOutcome::Failed:
        ++t.failures;
        return x + fmt::format(">\n<failure message=\"{}\" type=\"FAIL\">{}</failure>\n</testcase>\n",
                               xml_escape(fmt::format("{} failed ({} fault lines)", s.name, s.faults.size())),
                               xml_escape(faults));
    case StepOutcome::Errored:
        ++t.errors;
        return x + fmt::format(
                       ">\n<error message=\"{}\" type=\"ERROR\">{}</error>\n</testcase>\n",
                       xml_escape(fmt::format("{} could not be carried out (result {})", s.name, s.result)),
                       xml_escape(faults));
    // Stopped steps are counted as errors, not failures, with their own type so CI can tell them
    // from real errors.
    case StepOutcome::Stopped:
        ++t.errors;
        return x +
               fmt::format(">\n<error message=\"{}\" type=\"stopped\">{}</error>\n</testcase>\n",
                           xml_escape(fmt::format("{} was stopped before its end ({} fault lines until then)",
                                                  s.name, s.faults.size())),
                           xml_escape(faults));
    // NotRun breaks out of the switch to the skipped case below, and an outcome outside the enum
    // lands there as well.
    case StepOutcome::NotRun:
        break;
    }
    ++t.skipped;
    return x + ">\n<skipped message=\"not run: the run ended before this step\"/>\n</testcase>\n";
}

// The earliest passes of a long loop, one case per step: it fails when any of them failed.
std::string folded_case(const FoldedSteps& f, CaseTally& t) {
    // The name shows the pass span, for example "Scan (passes 1 to 40)", and time is the summed
    // seconds of the folded steps.
    std::string x =
        fmt::format("<testcase name=\"{}\" classname=\"{}\" time=\"{:.3f}\"",
                    xml_escape(fmt::format("{} (passes {} to {})", f.name, f.first_pass, f.last_pass)),
                    xml_escape(f.function), f.seconds);
    const StepCounts& c = f.counts;
    const std::string counts = fmt::format("{} passed, {} failed, {} errored, {} not run, {} stopped",
                                           c.passed, c.failed, c.errored, c.not_run, c.stopped);
    ++t.tests;
    // Precedence is failed, then errored or stopped, then nothing passed, then pass: counts of 38
    // passed and 2 stopped give an error of type "stopped".
    if (c.failed) {
        ++t.failures;
        return x +
               fmt::format(">\n<failure message=\"{}\" type=\"FAIL\"/>\n</testcase>\n", xml_escape(counts));
    }
    if (c.errored || c.stopped) {
        ++t.errors;
        return x + fmt::format(">\n<error message=\"{}\" type=\"{}\"/>\n</testcase>\n", xml_escape(counts),
                               c.errored ? "ERROR" : "stopped");
    }
    // With no failures, errors or stops, a group with zero passes holds only not-run steps and is
    // shown as skipped.
    if (c.passed == 0) {
        ++t.skipped;
        return x + ">\n<skipped message=\"not run: the run ended before this step\"/>\n</testcase>\n";
    }
    return x + "/>\n";
}

} // namespace

std::string report_junit(const RunRecord& run, const FaultMapData& map) {
    CaseTally t;
    std::string cases;
    // The cases are built into their own string first, because the suite header needs the finished
    // tally; folded cases come first since they hold the earliest passes.
    for (const auto& f : run.folded)
        cases += folded_case(f, t);
    for (const auto& s : run.steps)
        cases += step_case(run, s, t);

    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string suite = "QV-RLX " + (map.module.empty() ? run.module : map.module);
    // The outer and inner elements carry the same totals; the time attribute is the run's elapsed
    // seconds, not a sum of case times.
    x += fmt::format("<testsuites name=\"QV-RLX\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"{}\" "
                     "time=\"{:.3f}\">\n",
                     t.tests, t.failures, t.errors, t.skipped, run.elapsed);
    x += fmt::format("<testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"{}\" "
                     "time=\"{:.3f}\" timestamp=\"{}\">\n",
                     xml_escape(suite), t.tests, t.failures, t.errors, t.skipped, run.elapsed,
                     xml_escape(junit_timestamp(run.started_at)));
    x += "<properties>\n";
    auto property = [&](const std::string& name, const std::string& value) {
        x += fmt::format("<property name=\"{}\" value=\"{}\"/>\n", xml_escape(name), xml_escape(value));
    };
    property("program", run.release);
    property("module", map.module.empty() ? run.module : map.module);
    property("serial", map.serial);
    property("dmm", run.dmm);
    property("bench", run.virtual_bench ? "VIRTUAL BENCH" : "hardware");
    property("stopped", run.stopped ? "yes" : "no");
    // A limit line is split at its first ": " into the property's name and value; lines without
    // that separator are omitted.
    for (const auto& line : run.limits) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) property(line.substr(0, colon), line.substr(colon + 2));
    }
    x += "</properties>\n";
    x += cases;
    x += "</testsuite>\n</testsuites>\n";
    return x;
}
