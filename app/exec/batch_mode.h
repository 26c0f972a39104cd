// The command line and the headless batch mode: select the DMM and module, check tests, press
// RUN, print the results window, answer popups by rules, and exit with the run's verdict.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool list_instruments = false; // print the instruments that answer a search, then exit
    std::string screenshot;
    std::string testlist;
    std::string bench;
    std::string dmm;
    std::string module;
    std::vector<std::pair<std::string, std::string>> answers; // title part, button
    // Answers for the selection panels, in order per panel: panel name ("DCSELECT",
    // "POPUP1_PNL", "POPUP2_PNL"), the values to enter by control name, and OK (true) or Cancel.
    struct PanelAnswer {
        std::string panel;
        std::vector<std::pair<std::string, int>> values;
        bool ok = true;
    };
    std::vector<PanelAnswer> panel_answers;
    std::vector<std::string> run; // names, or {"all"}
    int loop = 0;                 // passes in loop mode, 0 = no loop
    bool continuous = false;
    bool pause_on_fail = false;
    bool stop_on_fail = false;
    bool stop_on_error = false;
    std::string log;
    bool append = false;
    std::string console;
    std::vector<std::string> reports; // report files, at most one each of .html, .json and .xml
    std::string history;              // the run history: URL, sqlite:PATH or off ("" = the default)
    std::string drift_threshold;      // a fraction of the margin to the limit, or ohms ("0.5ohm")
    bool exit_on_drift = false;       // batch: exit 4 when all passed but a relay is drifting
};

// Exit codes of batch mode.
enum BatchExit {
    BATCH_ALL_PASSED = 0,
    BATCH_FAILED = 1,
    BATCH_ERROR = 2,
    BATCH_STOPPED = 3,
    BATCH_DRIFTING = 4
};
const char* batch_exit_meaning(int code);

struct RunRecord;
struct FaultMapData;
// The one line batch mode ends with on standard error: steps and verdicts by outcome, the
// faulty relays by K number, the elapsed time and the exit status with its meaning.
std::string run_summary_line(const RunRecord& run, const FaultMapData& map, int exit_code);
// Relays the run history classed drifting ("BANK1 K7"), in the record's order.
std::vector<std::string> drifting_relay_names(const RunRecord& run, const FaultMapData& map);

const char* usage_text();
// Parses argv[1..]; nullopt with *error set on an unknown option, a missing or bad value, or
// options that do not go together.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string* error);

// --dmm and --module act as the Resources menu does; the module that owns that menu registers
// the selector for its option ("dmm" or "module") with a static BatchSelectorRegistration.
// A selector returns "" or the reason it refuses the value.
using BatchSelector = std::string (*)(const std::string& value);
struct BatchSelectorRegistration {
    BatchSelectorRegistration(const char* option, BatchSelector selector);
};
BatchSelector find_batch_selector(std::string_view option);

// Runs the batch (the run-time is started here, headless). Returns a BatchExit code.
int run_batch(const CommandLine& cmd, const std::string& program_path, int argc, char** argv);
