/*
 * Runs the `history` subcommand. It parses the words after "history", resolves which history to
 * use, then does one action, taking the first that applies: flush the spool, mark a baseline,
 * write a trend report, print one path's readings, else list runs. Refused options and failures go
 * to stderr with status 2, and --help prints usage with 0. Exceptions thrown while a database is
 * open are caught and reported the same way.
 */
#include "history/history_command.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "history/history_db.h"
#include "history/history_report.h"
#include "history/history_spool.h"
#include "history/history_store.h"
#include "history/history_target.h"

namespace {

// Text options are kept as typed; threshold stays text until parse_drift_threshold checks it;
// limit and stale_days keep 50 and 30 when their options are absent.
struct HistoryArgs {
    std::string history, serial, station, report, mark, path, threshold;
    int limit = 50, stale_days = 30;
    bool flush = false, help = false;
};

// The whole text must be digits of an int at least min: "12x", "+3", an out-of-range value or "0"
// with min 1 are refused, and *out is left unchanged.
bool to_int(const std::string& text, int min, int* out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min) return false;
    *out = v;
    return true;
}

bool parse(const std::vector<std::string>& args, HistoryArgs* a, std::string* error) {
    // Each option maps to the field it fills; giving an option twice keeps the later value.
    const std::map<std::string, std::string*> texts{
        {"--history", &a->history},          {"--serial", &a->serial},
        {"--station", &a->station},          {"--report", &a->report},
        {"--mark-baseline", &a->mark},       {"--path", &a->path},
        {"--drift-threshold", &a->threshold}};
    const std::map<std::string, std::pair<int*, int>> numbers{{"--limit", {&a->limit, 1}},
                                                              {"--stale-days", {&a->stale_days, 1}}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--flush") {
            a->flush = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            a->help = true;
            continue;
        }
        const auto t = texts.find(arg);
        const auto n = numbers.find(arg);
        if (t == texts.end() && n == numbers.end()) {
            *error = fmt::format("unknown history option \"{}\"", arg);
            return false;
        }
        // A valued option at the end of the words, or followed by an empty word, is refused.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            *error = fmt::format("{} needs a value", arg);
            return false;
        }
        const std::string& value = args[++i];
        if (t != texts.end()) {
            *t->second = value;
        } else if (!to_int(value, n->second.second, n->second.first)) {
            *error = fmt::format("{} needs a whole number of at least {}, not \"{}\"", arg, n->second.second,
                                 value);
            return false;
        }
    }
    // Cross-checks run only after every word is read, so option order does not matter.
    if (!a->path.empty() && a->serial.empty()) {
        *error = "--path needs --serial (a path is judged per module)";
        return false;
    }
    // The suffix test is case-sensitive, so "trend.HTML" is refused; the suffix later picks the
    // format.
    if (!a->report.empty() && !a->report.ends_with(".html") && !a->report.ends_with(".json")) {
        *error = fmt::format("the trend report \"{}\" must end in .html or .json", a->report);
        return false;
    }
    return true;
}

// Written beside the target and renamed, so a reader never sees half a report.
bool write_file(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the temporary file before the rename; if writing or flushing
        // fails, false is returned before the target is touched.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

void print_runs(const std::vector<RunSummary>& runs) {
    std::printf("%-36s  %-20s  %-16s  %-16s  %-12s  %-8s  %s\n", "run", "started (UTC)", "station", "module",
                "serial", "outcome", "verdicts passed/failed");
    for (const auto& r : runs)
        std::printf("%-36s  %-20s  %-16s  %-16s  %-12s  %-8s  %lld/%lld%s%s\n", r.uuid.c_str(),
                    r.started.c_str(), r.station.c_str(), r.model.c_str(), r.serial.c_str(),
                    r.outcome.c_str(), r.verdicts_passed, r.verdicts_failed,
                    r.virtual_bench ? "  VIRTUAL BENCH" : "", r.baseline ? "  baseline" : "");
    // An empty list still prints the header, then "(no runs)".
    if (runs.empty()) std::printf("(no runs)\n");
}

void print_path(const PathSeries& s, const DriftSettings& settings) {
    const PathAssessment a = assess_path(s.points, settings);
    std::printf("path %s (%s): %zu runs\n", s.label.c_str(), s.relays.c_str(), s.points.size());
    for (const auto& p : s.points)
        std::printf("%s  %s  %.4f Ohm  limit %.2f  %s%s\n", iso_time(p.at).c_str(), p.run.c_str(), p.reading,
                    p.limit, p.passed ? "PASS" : "FAIL", p.baseline_mark ? "  baseline" : "");
    // The drift limit shown is baseline plus threshold, for example 0.1200 and 0.0500 print "drift
    // above 0.1700 Ohm"; without a baseline no such line is printed.
    if (a.has_baseline)
        std::printf("baseline %.4f Ohm, drift above %.4f Ohm%s\n", a.baseline, a.baseline + a.threshold,
                    a.drifting ? ": DRIFTING" : "");
}

// A history's text as the operator can paste it into a shell (a URL's '?' and '&').
std::string for_shell(const std::string& text) {
    // Text made only of these characters is returned as it is; anything else is wrapped in single
    // quotes, with each quote written as '\'' , so "it's" becomes 'it'\''s'.
    if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/:._-+=@%,") ==
        std::string::npos)
        return text;
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

const char* history_usage_text() {
    return "usage: qv-rlx history [--history URL|sqlite:PATH] [--serial S] [--station HOST] [--limit N]\n"
           "       qv-rlx history [--history ...] --flush\n"
           "       qv-rlx history [--history ...] --report FILE.html|FILE.json [--serial S] [--stale-days "
           "N]\n"
           "                      [--drift-threshold F|Xohm]\n"
           "       qv-rlx history [--history ...] --serial S --path TEXT\n"
           "       qv-rlx history [--history ...] --mark-baseline RUN [--serial S]\n"
           "Lists the recorded runs (newest first, per module serial or station), sends the runs waiting in\n"
           "the local spool (--flush), writes the trend report of one module or the whole floor, shows one\n"
           "path's readings over the runs, or marks a run as its module's new baseline (after a repair).\n"
           "The history is --history, else $QVRLX_HISTORY, else $XDG_DATA_HOME/qv-rlx/history.sqlite.\n"
           "--flush sends only the spooled runs meant for that history; the others keep waiting and are\n"
           "listed with the history each waits for.\n";
}

int run_history_command(const std::vector<std::string>& args) {
    HistoryArgs a;
    std::string error;
    DriftSettings settings;
    // The threshold is parsed only after the options parse cleanly, so an empty error afterwards
    // can only mean the threshold was refused.
    if (!parse(args, &a, &error) ||
        (!a.threshold.empty() && !parse_drift_threshold(a.threshold, &settings))) {
        if (error.empty())
            error = fmt::format(
                "--drift-threshold needs a fraction of the margin below 1 (0.25) or ohms (0.5ohm), "
                "not \"{}\"",
                a.threshold);
        std::fprintf(stderr, "qv-rlx: %s\n%s", error.c_str(), history_usage_text());
        return 2;
    }
    // Help is honoured only once every option is valid, so "--help --bogus" still fails with
    // status 2.
    if (a.help) {
        std::fputs(history_usage_text(), stdout);
        return 0;
    }
    HistoryTarget target;
    // The Options menu setting is passed as empty, so only --history, QVRLX_HISTORY or the station
    // default can choose the history here.
    if (!parse_history_target(chosen_history_text(a.history, ""), &target, &error)) {
        std::fprintf(stderr, "qv-rlx: %s\n", error.c_str());
        return 2;
    }
    if (target.kind == HistoryTarget::Off) {
        std::fprintf(stderr, "qv-rlx: the history is off\n");
        return 2;
    }
    if (a.flush) {
        // Only spooled runs meant for this target are sent; the others are counted per history
        // they wait for and printed with a command ready to paste.
        const FlushOutcome f = flush_spool(target);
        std::printf("%d spooled run(s) sent to %s, %d waiting\n", f.sent, target.shown.c_str(), f.waiting);
        for (const auto& [meant, n] : f.elsewhere)
            std::printf(
                "%d spooled run(s) wait for the history %s; run qv-rlx history --flush --history %s to "
                "send them\n",
                n, meant.c_str(), for_shell(meant).c_str());
        if (!f.error.empty()) std::fprintf(stderr, "qv-rlx: %s\n", f.error.c_str());
        // Any flush error gives status 2, even when some runs were sent.
        return f.error.empty() ? 0 : 2;
    }
    try {
        auto db = open_history(target);
        if (!a.mark.empty()) {
            // With --serial, only a run of that module can be marked.
            if (!mark_history_baseline(*db, a.mark, a.serial)) {
                std::fprintf(stderr, "qv-rlx: no run %s%s in %s\n", a.mark.c_str(),
                             a.serial.empty() ? "" : (" of module " + a.serial).c_str(),
                             target.shown.c_str());
                return 2;
            }
            std::printf("run %s is the new baseline\n", a.mark.c_str());
            return 0;
        }
        if (!a.report.empty()) {
            TrendOptions o;
            o.serial = a.serial;
            o.stale_days = a.stale_days;
            o.settings = settings;
            const TrendReport rep = build_trend_report(*db, o);
            // parse already limited the name to .html or .json, so anything not .json is HTML.
            const std::string text =
                a.report.ends_with(".json") ? trend_report_json(rep) : trend_report_html(rep);
            if (!write_file(a.report, text)) {
                std::fprintf(stderr, "qv-rlx: cannot write the trend report \"%s\"\n", a.report.c_str());
                return 2;
            }
            std::printf("trend report of the %s written to %s\n", rep.scope.c_str(), a.report.c_str());
            return 0;
        }
        if (!a.path.empty()) {
            print_path(history_path_series(*db, a.serial, a.path), settings);
            return 0;
        }
        // Listing is the fallback when no other action was asked for, filtered by serial and
        // station and capped at --limit, 50 by default.
        print_runs(list_history_runs(*db, RunFilter{a.serial, a.station, a.limit}));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qv-rlx: %s\n", e.what());
        return 2;
    }
}
