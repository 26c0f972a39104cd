/*
 * Picks a report format from a file's extension, supplies the text helpers the report writers
 * share, and writes report files. write_report_file renders through report_html, report_json or
 * report_junit and forces the text to valid UTF-8. It then writes path + ".part", syncs it and
 * renames it over the target. Batch reports share one static RunReports: request_run_reports marks
 * every path failed up front. When a run ends, the reports observer clears the request, collects
 * the fault map and records the real outcome of each write. The menu item writes the last run's
 * record on demand.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include <unistd.h>

#include "exec/log_file.h"
#include "exec/report.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

// Only the last dot counts, and only if no '/' follows it, so "dir.v2/report" is Unknown; "A.HTM"
// is Html after lowercasing, and "report." is Unknown.
ReportFormat report_format_of(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return ReportFormat::Unknown;
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "html" || ext == "htm") return ReportFormat::Html;
    if (ext == "json") return ReportFormat::Json;
    if (ext == "xml") return ReportFormat::Junit;
    return ReportFormat::Unknown;
}

// Escapes all five XML specials, so the result fits in element text and inside either kind of
// attribute quote.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Control characters (colour escapes, stray bytes of a reply) are not allowed in XML.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r')
                out += "?";
            else
                out += c;
        }
    }
    return out;
}

// Works one sequence at a time: the lead byte sets how many continuation bytes follow, and extra =
// 4 marks a byte that cannot lead (0x80 to 0xC1, 0xF5 to 0xFF).
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t extra = c < 0x80                 ? 0
                                  : c >= 0xC2 && c <= 0xDF ? 1
                                  : c >= 0xE0 && c <= 0xEF ? 2
                                  : c >= 0xF0 && c <= 0xF4 ? 3
                                                           : 4;
        // The last continuation byte must lie inside the text: a trailing E2 82 gives one U+FFFD,
        // then 82 is checked on its own and gives another.
        bool ok = extra < 4 && i + extra < text.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xC0) == 0x80;
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
            if (ok && k == 1 &&
                ((c == 0xE0 && b < 0xA0) || (c == 0xED && b > 0x9F) || (c == 0xF0 && b < 0x90) ||
                 (c == 0xF4 && b > 0x8F)))
                ok = false;
        }
        if (ok) {
            out.append(text.substr(i, extra + 1));
            i += extra + 1;
        } else {
            // Only one byte is skipped, so the next byte starts a fresh check.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Splits at the first ": "; the value is whatever strtod reads and the unit is the rest without
// its leading spaces, so "DMM wait: 200" gives an empty unit.
bool split_limit_line(const std::string& line, std::string* name, double* value, std::string* unit) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) return false;
    const std::string rest = line.substr(colon + 2);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(rest.c_str(), &end);
    // A line with no number or an out-of-range one is rejected, and the outputs are written only
    // on success.
    if (end == rest.c_str() || errno == ERANGE) return false;
    *name = line.substr(0, colon);
    *value = v;
    std::string u(end);
    u.erase(0, u.find_first_not_of(' '));
    *unit = u;
    return true;
}

std::string relay_label(const FaultMapData& map, const RelayEntry& r) {
    // Isolation relays always take "DC", others the map's bank word; with an empty word the label
    // is the relay name alone.
    const std::string bank = r.kind == "isolation" ? "DC" : map.bank_word;
    return bank.empty() ? r.name : fmt::format("{}{} {}", bank, r.bank, r.name);
}

std::vector<std::string> drifting_relay_labels(const FaultMapData& map) {
    std::vector<std::string> labels;
    for (const auto& r : map.relays)
        if (r.cls == RelayClass::Drifting) labels.push_back(relay_label(map, r));
    return labels;
}

namespace {

// The reason recorded for every requested report until a run ends and writes it.
constexpr const char* kNoRunYet = "there is no run to report yet";

// One record shared by the whole process, created on first use.
RunReports& reports_of_run() {
    static RunReports reports;
    return reports;
}

// Runs once per request: the flag is cleared first, so a second run end with no new request writes
// nothing and keeps the last outcomes.
void write_requested_reports(RunRecord& run) {
    RunReports& r = reports_of_run();
    if (!r.requested) return;
    r.requested = false;
    r.failures.clear();
    // Collected once, so every format is written from the same map and the summary line can show
    // it afterwards.
    r.map = collect_fault_map();
    for (const auto& path : r.paths) {
        std::string reason = write_report_file(path, run, r.map);
        // errno is read right after the failed write, whose failure path set it.
        if (!reason.empty()) r.failures.push_back({path, std::move(reason), errno});
    }
}
const RunObserverRegistration reports_observer{
    {"reports", kObserveReports, nullptr, write_requested_reports}};

} // namespace

// Replaces any earlier request whole, including its map and outcomes; a path given twice is
// written twice.
void request_run_reports(const std::vector<std::string>& paths) {
    RunReports& r = reports_of_run();
    r = RunReports{};
    r.requested = true;
    r.paths = paths;
    for (const auto& path : paths)
        r.failures.push_back({path, kNoRunYet, 0});
}

const RunReports& run_reports() {
    return reports_of_run();
}

void forget_run_reports() {
    reports_of_run() = RunReports{};
}

std::string write_report_file(const std::string& path) {
    // An unknown extension skips the run check, so the caller gets the extension message rather
    // than "no run yet".
    if (report_format_of(path) != ReportFormat::Unknown && !LastRunRecord.started) return kNoRunYet;
    return write_report_file(path, LastRunRecord, collect_fault_map());
}

std::string write_report_file(const std::string& path, const RunRecord& run, const FaultMapData& map) {
    const ReportFormat format = report_format_of(path);
    if (format == ReportFormat::Unknown)
        return fmt::format("the report file \"{}\" must end in .html, .json or .xml", path);
    const std::string text = valid_utf8(format == ReportFormat::Html   ? report_html(run, map)
                                        : format == ReportFormat::Json ? report_json(run, map)
                                                                       : report_junit(run, map));
    // Written beside the target and renamed, so a reader never sees half a report; every write is
    // checked (a full disk or a file-size limit), and a failed one leaves the old report as it was.
    const std::string temp = path + ".part";
    // Removes the partial file and then sets errno again, because remove may change it; a zero
    // error becomes EIO so that errno always names a failure.
    const auto failed = [&](int err) {
        if (!err) err = EIO;
        std::remove(temp.c_str());
        errno = err;
        return fmt::format("the report file \"{}\" cannot be written: {}", path, std::strerror(err));
    };
    // The "e" flag (a glibc extension) opens the file close-on-exec, so a spawned process does not
    // inherit it.
    FILE* out = std::fopen(temp.c_str(), "wbe");
    if (!out) return failed(errno);
    // A pipe or a device has nothing to sync (EINVAL); a file on a full disk may fail only here.
    const bool written = write_whole(out, text) && (fsync(fileno(out)) == 0 || errno == EINVAL);
    // Saved before fclose, which may overwrite errno.
    const int err = errno;
    // A close failure counts only when the write had succeeded; otherwise the earlier write error
    // is the one reported.
    if (std::fclose(out) != 0 && written) return failed(errno);
    if (!written) return failed(err);
    std::error_code ec;
    // On POSIX the rename replaces an existing target in one step, so a reader sees either the old
    // report or the new one.
    std::filesystem::rename(temp, path, ec);
    if (ec) return failed(ec.value());
    return "";
}

void IVPMENU_SaveReport(int, int, void*, int) {
    if (!LastRunRecord.started) {
        MessagePopup("Save Report", "there is no run to report yet: press RUN first");
        return;
    }
    std::string path;
    const int status =
        FileSelectPopup("", "report.html", "HTML page (*.html);;JSON (*.json);;JUnit XML (*.xml)",
                        "Save Report", VAL_SAVE_BUTTON, &path);
    // Cancel or an empty name writes nothing; a name without a known extension gets .html, so
    // "run1.txt" becomes "run1.txt.html".
    if (status <= 0 || path.empty()) return;
    if (report_format_of(path) == ReportFormat::Unknown) path += ".html";
    const std::string error = write_report_file(path);
    if (!error.empty()) MessagePopup("Save Report", error.c_str());
}
REGISTER_MENU_CALLBACK(IVPMENU_SaveReport);
