// The report as JUnit XML: one test case per step run (or not run), failures with their fault
// lines, so that CI systems show a run as they show unit tests.
#include <fmt/format.h>

#include "exec/report.h"

namespace {

// The JUnit schema's timestamp is an xs:dateTime in local time without a zone.
std::string junit_timestamp(const std::string& iso) {
    return iso.substr(0, 19);
}

} // namespace

std::string report_junit(const RunRecord& run, const FaultMapData& map) {
    const StepCounts c = count_steps(run);
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string suite = "QV-RLX " + (map.module.empty() ? run.module : map.module);
    x += fmt::format("<testsuites name=\"QV-RLX\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"{}\" "
                     "time=\"{:.3f}\">\n",
                     run.steps.size(), c.failed, c.errored, c.not_run, run.elapsed);
    x += fmt::format("<testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"{}\" "
                     "time=\"{:.3f}\" timestamp=\"{}\">\n",
                     xml_escape(suite), run.steps.size(), c.failed, c.errored, c.not_run, run.elapsed,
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
    for (const auto& line : run.limits) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) property(line.substr(0, colon), line.substr(colon + 2));
    }
    x += "</properties>\n";
    for (const auto& s : run.steps) {
        const std::string name = run.passes > 1 ? fmt::format("{} (pass {})", s.name, s.pass) : s.name;
        x += fmt::format("<testcase name=\"{}\" classname=\"{}\" time=\"{:.3f}\"", xml_escape(name),
                         xml_escape(s.function), s.seconds);
        std::string faults;
        for (const auto& f : s.faults)
            faults += f + "\n";
        switch (s.outcome) {
        case StepOutcome::Passed:
            x += "/>\n";
            break;
        case StepOutcome::Failed:
            x += fmt::format(">\n<failure message=\"{}\" type=\"FAIL\">{}</failure>\n</testcase>\n",
                             xml_escape(fmt::format("{} failed ({} fault lines)", s.name, s.faults.size())),
                             xml_escape(faults));
            break;
        case StepOutcome::Errored:
            x += fmt::format(
                ">\n<error message=\"{}\" type=\"ERROR\">{}</error>\n</testcase>\n",
                xml_escape(fmt::format("{} could not be carried out (result {})", s.name, s.result)),
                xml_escape(faults));
            break;
        case StepOutcome::NotRun:
            x += ">\n<skipped message=\"not run: the run ended before this step\"/>\n</testcase>\n";
            break;
        }
    }
    x += "</testsuite>\n</testsuites>\n";
    return x;
}
