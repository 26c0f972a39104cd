// Report files of a run: a self-contained HTML page with the fault map as SVG, the same content
// as JSON (schema: schema/qv-rlx-report.schema.json), and JUnit XML for CI systems. Written from
// the run record and the fault map the relay tests hand over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exec/fault_map.h"
#include "exec/run_record.h"

enum class ReportFormat { Html, Json, Junit, Unknown };
// By the file's extension: .html/.htm, .json, .xml (any case).
ReportFormat report_format_of(std::string_view path);

std::string fault_map_svg(const FaultMapData& map);
std::string report_html(const RunRecord& run, const FaultMapData& map);
std::string report_json(const RunRecord& run, const FaultMapData& map);
std::string report_junit(const RunRecord& run, const FaultMapData& map);

// Writes the report of the last run to `path` in the format its extension names, through a
// temporary file and a rename. "" or the reason it could not be written (errno holds it too); a
// report that could not be written leaves the old file as it was and no temporary file behind.
std::string write_report_file(const std::string& path);
std::string write_report_file(const std::string& path, const RunRecord& run, const FaultMapData& map);

// The reports a run is to write when it ends, stated before it starts (batch mode's --report).
// The report observer writes them after the diagnosis and the history have added to the record,
// and keeps the fault map they were written from for the summary line.
struct ReportFailure {
    std::string path;
    std::string reason; // as write_report_file gives it
    int error = 0;      // errno of the failure
};
struct RunReports {
    bool requested = false; // a run that ends writes the reports below; cleared once written
    std::vector<std::string> paths;
    // What came of them (a run that never began leaves every one failed), and the fault map.
    std::vector<ReportFailure> failures;
    FaultMapData map;
};
// Every report of `paths` fails until a run ends and writes it.
void request_run_reports(const std::vector<std::string>& paths);
const RunReports& run_reports();
void forget_run_reports();

// Helpers the writers share.
std::string xml_escape(std::string_view text);
// The text as valid UTF-8: every byte that does not belong to a well-formed sequence becomes
// U+FFFD, so a report stays readable (and its XML well-formed) whatever a module or reply held.
std::string valid_utf8(std::string_view text);
// "Rcontact1: 1.20 Ohm" -> name, value, unit; false for a line of another form.
bool split_limit_line(const std::string& line, std::string* name, double* value, std::string* unit);
// "DC1 K35" for a relay of the fault map, as the fault summary names it.
std::string relay_label(const FaultMapData& map, const RelayEntry& r);
// The relays the map shows drifting, labelled so, in the map's order.
std::vector<std::string> drifting_relay_labels(const FaultMapData& map);

// GUI: "File > Save Report..." asks for the file and writes it.
void IVPMENU_SaveReport(int menuBar, int menuItem, void* callbackData, int panel);
