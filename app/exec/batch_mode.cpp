/*
 * Runs the program without windows from the command line. parse_command_line turns the arguments
 * into a CommandLine and refuses combinations that do not go together. run_batch starts the
 * headless panel run-time and sends the console, the results box and popup lines to standard
 * streams or a file. It then sets the main panel as an operator would, presses RUN and turns the
 * last run into an exit code and a summary line. Selectors for --dmm and --module come from a
 * static table filled by BatchSelectorRegistration. A signal sets a flag that the process-events
 * hook turns into a press of STOP; the same hook answers selection panels.
 */
#include "exec/batch_mode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <fmt/format.h>

#include <unistd.h>

#include "exec/fault_map.h"
#include "exec/log_file.h"
#include "exec/report.h"
#include "exec/run_record.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "seqlist/testlist_file.h"
#include "ui/ui.h"

namespace {

// The table is a function-local static, so registrations made by static initializers elsewhere
// find it built whatever the order of initialization. std::less<> lets find_batch_selector look it
// up with a string_view without building a string.
std::map<std::string, BatchSelector, std::less<>>& selectors() {
    static std::map<std::string, BatchSelector, std::less<>> table;
    return table;
}

// Popup texts span lines; one popup is one line of the batch output.
std::string one_line(std::string_view text) {
    // Newlines become the two characters backslash and n, and carriage returns are dropped. For
    // example "a\r\nb" becomes a\nb on one line.
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

void set_check(int control, bool on) {
    // Only ever turns a check on; false leaves the control as the headless panel already has it.
    if (on) ui_headless::CommitValue(UI_Handle, control, 1.0);
}

// Checks the tests named on the command line; false with *error for a name not in the list.
bool check_tests(const std::vector<std::string>& names, std::string* error) {
    // A lone "all" presses RUN ALL instead of clicking names. parse_command_line already refuses
    // "all" mixed with test names.
    if (names.size() == 1 && names[0] == "all") {
        ui_headless::PressButton(UI_Handle, IVPUI_RUNALL);
        return true;
    }
    for (const auto& name : names) {
        bool found = false;
        // Every step carrying the name is considered, so duplicate names in the list are all
        // checked.
        for (std::size_t i = 0; i < TestSteps.size(); ++i) {
            if (TestSteps[i].name != name) continue;
            found = true;
            // The click is made only while the step's selected flag is clear, so a name given
            // twice, or a step already checked, is not clicked again.
            if (!TestSteps[i].selected)
                ui_headless::ClickListItem(UI_Handle, IVPUI_TEST_NAM, static_cast<int>(i));
        }
        if (!found) {
            *error = fmt::format("no test named \"{}\" in the test list", name);
            return false;
        }
    }
    return true;
}

bool apply_selector(const char* option, const std::string& value, std::string* error) {
    // An empty value means the option was not given, so there is nothing to apply and nothing can
    // fail.
    if (value.empty()) return true;
    const BatchSelector selector = find_batch_selector(option);
    if (!selector) {
        *error = fmt::format("--{} is not available in this build", option);
        return false;
    }
    *error = selector(value);
    return error->empty();
}

std::string main_panel_text(int control) {
    std::string text;
    GetCtrlVal(UI_Handle, control, &text);
    return text;
}

// Everything the operator would set on the main panel before pressing RUN. On a virtual bench a
// choice left out is the bench's own: its DMM and the module it holds first (said on the console).
bool prepare_run(const CommandLine& cmd, std::string* error) {
    const bool bench = virtual_bench_active();
    // Example: with --bench demo and no --dmm, dmm becomes "custom:bench". With --dmm simulate it
    // stays "simulate", so nothing is printed.
    const std::string dmm = bench && cmd.dmm.empty() ? "custom:bench" : cmd.dmm;
    if (dmm != cmd.dmm)
        std::fprintf(stderr, "qv-rlx: no --dmm: using the bench's own DMM (--dmm %s)\n", dmm.c_str());
    if (!apply_selector("dmm", dmm, error)) return false;
    if (bench && cmd.module.empty()) {
        // Every module entry is "NAME RESOURCE": a blank picks the module discovered first.
        if (!apply_selector("module", " ", error)) {
            *error = "the bench holds no switch module to test";
            return false;
        }
        // The module name and resource are read back from the main panel's controls after
        // selection, so the console shows what was actually picked.
        std::fprintf(stderr, "qv-rlx: no --module: using the bench's first module %s %s\n",
                     main_panel_text(IVPUI_SEL_KORA).c_str(), main_panel_text(IVPUI_RSC_KORA).c_str());
    } else if (!apply_selector("module", cmd.module, error)) {
        return false;
    }
    set_check(IVPUI_PAUSEONFAIL, cmd.pause_on_fail);
    set_check(IVPUI_STOPONFAIL, cmd.stop_on_fail);
    set_check(IVPUI_STOPONERROR, cmd.stop_on_error);
    if (!cmd.log.empty()) {
        // with_log_extension adds ".log" when missing. set_log_file_name refuses a path that is
        // too long, and logging is not switched on then.
        if (!set_log_file_name(with_log_extension(cmd.log))) {
            *error = "the log file path is too long (at most 259 characters)";
            return false;
        }
        ui_headless::CommitValue(UI_Handle, IVPUI_LOGONOFF, 1.0);
        // The overwrite/append check is set only when a log is given, since without --log it has
        // no effect.
        set_check(IVPUI_OVER_APPND, cmd.append);
    }
    // Loop mode is switched on for either option. Continuous leaves the loop count untouched;
    // otherwise the count of passes goes in. With loop 0 and no --continuous the panel keeps a
    // single run.
    if (cmd.loop > 0 || cmd.continuous) {
        ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
        if (cmd.continuous) {
            ui_headless::CommitValue(UI_Handle, IVPUI_CONTINUE, 1.0);
        } else {
            ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, static_cast<double>(cmd.loop));
        }
    }
    // The tests are checked last, once every setting the run depends on is in place.
    return check_tests(cmd.run, error);
}

int verdict_of_last_run() {
    // The order decides the code: lost records first, then stopped, then nothing run or errors,
    // then failures. Example: started, not stopped, 3 passed, 1 failed, 0 errors gives
    // BATCH_FAILED. Started and stopped gives BATCH_STOPPED whatever failed.
    if (!records_lost().empty()) return BATCH_ERROR;
    if (LastRun.started && LastRun.stopped) return BATCH_STOPPED;
    // A run that never started, or started but counted no test at all, is an error, not a pass.
    if (!LastRun.started || LastRun.passed + LastRun.failed + LastRun.errors == 0) return BATCH_ERROR;
    if (LastRun.errors) return BATCH_ERROR;
    return LastRun.failed ? BATCH_FAILED : BATCH_ALL_PASSED;
}

// Standard error as batch mode writes it to the terminal: a line that repeats the one before is
// counted instead of printed again, so a loop that meets the same fault pass after pass does not
// flood the console. An unfinished line waits for its end (or for the next popup line).
class TerminalLines {
public:
    // The stream is not owned; finish flushes it but never closes it.
    explicit TerminalLines(FILE* out) : out_(out) {}
    void write(std::string_view text) {
        // Each newline completes the pending partial line. Example: write("ab") keeps "ab";
        // write("c\nd") then puts "abc" and keeps "d" pending.
        for (std::size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
            partial_.append(text.substr(0, nl));
            put_line();
        }
        partial_.append(text);
    }
    // Ends an unfinished line, so that what follows starts a line of its own.
    void end_line() {
        // With nothing pending, nothing is written, so calling it between popups never adds a
        // blank line.
        if (!partial_.empty()) put_line();
    }
    void finish() {
        // Safe to call twice, as run_batch and detach both do: the second call finds no partial
        // line and no repeat count.
        end_line();
        put_repeats();
        std::fflush(out_);
    }

private:
    void put_line() {
        // Example: lines x, x, x, y print x, then "(the line above repeated 2 more times)", then
        // y. Because last_ must be non-empty, blank lines are never counted and are always
        // printed.
        if (partial_ == last_ && !last_.empty()) {
            ++repeats_;
        } else {
            put_repeats();
            put(partial_ + "\n");
            // After the move, partial_ is in an unspecified state, so the clear that follows is
            // what makes it empty again.
            last_ = std::move(partial_);
        }
        partial_.clear();
    }
    void put_repeats() {
        if (repeats_ > 0)
            put(fmt::format("(the line above repeated {} more time{})\n", repeats_, repeats_ > 1 ? "s" : ""));
        repeats_ = 0;
    }
    void put(const std::string& line) {
        // A failed write is recorded as a lost record, which verdict_of_last_run turns into
        // BATCH_ERROR.
        if (!write_whole(out_, line)) note_record_lost("console output", "", errno);
    }
    FILE* out_;
    std::string partial_, last_;
    long repeats_ = 0;
};

// Set by run_batch while its TerminalLines lives, so the stop message goes through the same repeat
// folding. The hook falls back to plain stderr while it is null.
TerminalLines* terminal_lines = nullptr; // standard error during a batch

// Ctrl-C or a TERM signal presses STOP: the run ends after the current step with its trailer
// written and the log closed; a second signal ends the process at once. The handlers stay until
// the batch ends, so a signal while the report is written still leaves a whole report (or the old
// one) and the summary line.
volatile std::sig_atomic_t stop_requested = 0;
// Unlike stop_requested, the hook never clears this flag, so run_batch still sees a signal whose
// STOP press has already been handled.
volatile std::sig_atomic_t stop_ever_requested = 0;
extern "C" void request_stop(int) {
    // The handler only stores sig_atomic_t flags; all real work is done later in the
    // process-events hook, outside the signal.
    stop_requested = 1;
    stop_ever_requested = 1;
}

// Declared ahead because the hook installed by install_stop_signals calls it, while its definition
// follows the panel table it needs.
void answer_selection_panels(const std::vector<CommandLine::PanelAnswer>& answers);

// Also answers the selection panels from the command line while the run waits on them.
void install_stop_signals(const std::vector<CommandLine::PanelAnswer>& panel_answers) {
    // Both flags are cleared so a signal from an earlier batch in the same process cannot stop
    // this one.
    stop_requested = 0;
    stop_ever_requested = 0;
    struct sigaction action {};
    action.sa_handler = request_stop;
    // SA_RESETHAND puts the default action back as the signal is delivered, so a second SIGINT or
    // SIGTERM ends the process at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The lambda keeps a reference to the answers vector, so the vector must outlive the hook.
    // remove_stop_signals clears the hook, and run_batch passes cmd.panel_answers, which lives
    // until then.
    ui_headless::SetProcessEventsHook([&panel_answers] {
        answer_selection_panels(panel_answers);
        // A signal once the run has ended (while its reports were written) leaves it stopped,
        // with nothing left to press STOP on.
        if (!stop_requested || (LastRun.started && !isRunning)) return;
        // Cleared before pressing STOP, so one signal presses STOP once however often events are
        // processed afterwards.
        stop_requested = 0;
        const char* text = "qv-rlx: stop requested, the run ends after the current step\n";
        if (terminal_lines) {
            // Any unfinished console line is ended first, so the stop message starts a line of its
            // own.
            terminal_lines->end_line();
            terminal_lines->write(text);
        } else {
            std::fputs(text, stderr);
        }
        // The STOP button's callback is called directly with a commit event, the same path a click
        // on STOP takes.
        RUV_Stop(UI_Handle, IVPUI_STOPBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    });
}

void remove_stop_signals() {
    // Both signals are reset, including the one SA_RESETHAND did not already reset, and the hook
    // is removed. stop_ever_requested is left as it is.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ui_headless::SetProcessEventsHook(nullptr);
    stop_requested = 0;
}

// What keeps a file from being written at `path`, or "": found before a long run, not after it.
std::string output_problem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload does not throw. A missing file is expected here, because the run
    // will create it.
    const fs::file_status st = fs::status(path, ec);
    // Any other error, such as a directory on the path that cannot be searched, is reported with
    // the system's message.
    if (ec && ec != std::errc::no_such_file_or_directory) return "cannot be reached: " + ec.message();
    if (fs::is_directory(st)) return "is a directory";
    if (fs::exists(st))
        return ::access(path.c_str(), W_OK) == 0 ? ""
                                                 : std::string("cannot be written: ") + std::strerror(errno);
    fs::path dir = fs::path(path).parent_path();
    // A bare file name such as "run.html" has an empty parent, so the current directory is checked
    // instead.
    if (dir.empty()) dir = ".";
    if (!fs::is_directory(dir, ec)) return "is in a directory that does not exist";
    // A new file needs an existing parent directory that is writable.
    return ::access(dir.c_str(), W_OK) == 0 ? "" : "is in a directory that cannot be written";
}

bool outputs_writable(const CommandLine& cmd, std::string* error) {
    // Every report, plus the log under the name it will really get (".log" added), is checked. The
    // first problem found ends the check with its message.
    std::vector<std::pair<const char*, std::string>> outputs;
    for (const auto& report : cmd.reports)
        outputs.emplace_back("report", report);
    if (!cmd.log.empty()) outputs.emplace_back("log", with_log_extension(cmd.log));
    for (const auto& [what, path] : outputs) {
        if (const std::string problem = output_problem(path); !problem.empty()) {
            *error = fmt::format("the {} file \"{}\" {}", what, path, problem);
            return false;
        }
    }
    return true;
}

// Every button a popup of the program offers (message, confirm, prompt and the generic popups
// of the verdict, the hand held DMM and the calibration adjustment), case-insensitive, and the
// button's number for generic popups.
constexpr const char* kPopupButtons[] = {
    "ok",           "cancel",          "yes", "no", "repeat", "true", "false", "single channel",
    "all channels", "factory restore", "1",   "2",  "3"};

std::string lower_case(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string popup_buttons_text() {
    std::string text;
    for (const char* b : kPopupButtons)
        text += (text.empty() ? "" : ", ") + std::string(b);
    return text;
}

// The selection panels a step shows and waits on: entered values by control name, then OK.
struct SelectionPanel {
    const char* name;
    // A pointer to the variable holding the panel's handle, read at each use, so a handle set
    // after this table was built is still seen.
    const int* handle;
    // Control ids of the OK and Cancel buttons, one of which is pressed to hand the panel back to
    // the waiting step.
    int ok, cancel;
    // Control names as written on the command line, each with its control id.
    std::vector<std::pair<const char*, int>> controls;
};

const std::vector<SelectionPanel>& selection_panels() {
    // Built once, on first use, and shared by parsing, answering and the help texts.
    static const std::vector<SelectionPanel> panels{
        {"DCSELECT",
         &UI_DCselect_Handle,
         DCSELECT_OK,
         DCSELECT_CANCEL,
         {{"DC1ST", DCSELECT_DC1ST}, {"DC2ND", DCSELECT_DC2ND}}},
        {"POPUP1_PNL",
         &UI_Popup_Handle,
         POPUP1_PNL_OK,
         POPUP1_PNL_CANCEL,
         {{"COLUMN", POPUP1_PNL_COLUMN},
          {"ROW", POPUP1_PNL_ROW},
          {"ROW_2", POPUP1_PNL_ROW_2},
          {"SUB", POPUP1_PNL_SUB},
          {"DC", POPUP1_PNL_DC}}},
        {"POPUP2_PNL",
         &UI_Popup2_Handle,
         POPUP2_PNL_OK,
         POPUP2_PNL_CANCEL,
         {{"K_1", POPUP2_PNL_K_1},
          {"K_2", POPUP2_PNL_K_2},
          {"K_3", POPUP2_PNL_K_3},
          {"K_4", POPUP2_PNL_K_4},
          {"K_5", POPUP2_PNL_K_5}}},
    };
    return panels;
}

const SelectionPanel* find_panel(const std::string& name) {
    // Exact, case-sensitive match on the panel name. Null means the --answer title is a popup
    // title instead.
    for (const auto& p : selection_panels())
        if (name == p.name) return &p;
    return nullptr;
}

std::string panel_names_text() {
    // Produces text like "DCSELECT=DC1ST:N,DC2ND:N,ok|cancel; POPUP1_PNL=..." for error messages.
    std::string text;
    for (const auto& p : selection_panels()) {
        text += (text.empty() ? "" : "; ") + std::string(p.name) + "=";
        for (const auto& [control, id] : p.controls)
            text += std::string(control) + ":N,";
        text += "ok|cancel";
    }
    return text;
}

bool is_popup_button(const std::string& button) {
    // The "text:" prefix is matched in any case and takes any value after it, so "Text:2" is
    // accepted.
    if (lower_case(button.substr(0, 5)) == "text:") return true;
    const std::string b = lower_case(button);
    return std::any_of(std::begin(kPopupButtons), std::end(kPopupButtons),
                       [&](const char* k) { return b == k; });
}

// "DC1ST:1,DC2ND:2,ok": values by control name, the last item OK or Cancel.
bool parse_panel_answer(const std::string& name, const std::string& text, CommandLine::PanelAnswer* answer,
                        std::string* error) {
    // parse_command_line calls this only after find_panel(name) returned a panel, so the
    // dereference relies on that.
    const SelectionPanel& panel = *find_panel(name);
    answer->panel = name;
    std::vector<std::string> items;
    // Because start may equal size, a trailing empty item is kept. Example: "DC1ST:1,DC2ND:2,ok"
    // gives three items, and "" gives one empty item, so items.back() always exists.
    for (std::size_t start = 0; start <= text.size();) {
        const auto comma = std::min(text.find(',', start), text.size());
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    const std::string last = lower_case(items.back());
    // "ok" and "cancel" match in any case. Example: "DC1ST:1," ends in an empty item and is
    // refused.
    if (last != "ok" && last != "cancel") {
        *error = fmt::format("--answer {}={}: the last item is ok or cancel", name, text);
        return false;
    }
    answer->ok = last == "ok";
    items.pop_back();
    for (const auto& item : items) {
        const auto colon = item.find(':');
        const std::string control = item.substr(0, colon);
        const auto known = std::find_if(panel.controls.begin(), panel.controls.end(),
                                        [&](const auto& c) { return control == c.first; });
        int n = 0;
        // Without a colon there is nothing to parse, so the result is forced to invalid_argument.
        const char* first = colon == std::string::npos ? nullptr : item.data() + colon + 1;
        const auto [end, ec] = first ? std::from_chars(first, item.data() + item.size(), n)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
        // Refuses an unknown control, a missing or non-numeric value, and trailing characters.
        // Example: "ROW:3x" fails the end check. "ROW:-2" is accepted, since from_chars takes a
        // sign.
        if (known == panel.controls.end() || ec != std::errc() || end != item.data() + item.size()) {
            *error = fmt::format("--answer {}={}: \"{}\" is not CONTROL:NUMBER (forms: {})", name, text, item,
                                 panel_names_text());
            return false;
        }
        answer->values.emplace_back(control, n);
    }
    return true;
}

// Answers a selection panel a step is waiting on, with the next answer given for it.
void answer_selection_panels(const std::vector<CommandLine::PanelAnswer>& answers) {
    // A static count of answers used per panel name, kept across every call. Example: with two
    // DCSELECT answers, the first showing takes the first and every later showing takes the
    // second.
    static std::map<std::string, std::size_t> used;
    for (const auto& panel : selection_panels()) {
        int visible = 0;
        // A handle of zero or below means the panel is not loaded. A failed attribute query or a
        // hidden panel is likewise skipped.
        if (*panel.handle <= 0 || GetPanelAttribute(*panel.handle, ATTR_VISIBLE, &visible) != 0 || !visible)
            continue;
        std::vector<const CommandLine::PanelAnswer*> mine;
        for (const auto& a : answers)
            if (a.panel == panel.name) mine.push_back(&a);
        if (mine.empty()) continue; // unanswered: the step gives up and says so
        // The count advances each time the panel is answered, and std::min holds the index at the
        // last answer once all are used.
        const auto& a = *mine[std::min(used[panel.name]++, mine.size() - 1)];
        for (const auto& entered : a.values) {
            const auto c = std::find_if(panel.controls.begin(), panel.controls.end(),
                                        [&](const auto& k) { return entered.first == k.first; });
            // Each name was checked against this panel's controls when parsed, so c points to a
            // known control.
            SetCtrlVal(*panel.handle, c->second, entered.second);
        }
        std::fprintf(stderr, "[panel] %s -> %s\n", panel.name, a.ok ? "ok" : "cancel");
        // Pressing OK or Cancel closes the panel and hands the entered values back to the step
        // waiting on it.
        ui_headless::PressButton(*panel.handle, a.ok ? panel.ok : panel.cancel);
    }
}

struct FileCloser {
    // The deleter for the console file's unique_ptr, which calls it only for a non-null pointer.
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

BatchSelectorRegistration::BatchSelectorRegistration(const char* option, BatchSelector selector) {
    // Runs at static initialization. A second registration for the same option replaces the first.
    selectors()[option] = selector;
}

BatchSelector find_batch_selector(std::string_view option) {
    const auto it = selectors().find(option);
    // Null when no selector is registered; apply_selector then reports the option as not available
    // in this build.
    return it == selectors().end() ? nullptr : it->second;
}

const char* batch_exit_meaning(int code) {
    switch (code) {
    // Matches the "Exit status:" section of usage_text; every other code, BATCH_ERROR included,
    // takes the default text.
    case BATCH_ALL_PASSED:
        return "all tests passed";
    case BATCH_FAILED:
        return "a test failed";
    case BATCH_STOPPED:
        return "the run was stopped before its end";
    case BATCH_DRIFTING:
        return "all tests passed, a relay is drifting";
    default:
        return "an error, a refused option or nothing run";
    }
}

std::vector<std::string> drifting_relay_names(const RunRecord& run, const FaultMapData& map) {
    std::vector<std::string> names;
    for (const auto& d : run.diagnosis)
        if (d.cls == DiagClass::Drifting) names.push_back(relay_id_text(d.relay, map.bank_word));
    return names;
}

std::string run_summary_line(const RunRecord& run, const FaultMapData& map, int exit_code) {
    // Step counts from count_steps and the faulty relays from the fault map are combined into one
    // line for scripts.
    const StepCounts c = count_steps(run);
    const std::vector<std::string> faulty = faulty_relay_names(map);
    // One line, however broken the module: the first names, then how many more.
    constexpr std::size_t kNamesShown = 40;
    std::string relays;
    // Example: 45 faulty relays print the first 40 names followed by " and 5 more".
    for (std::size_t i = 0; i < faulty.size() && i < kNamesShown; ++i)
        relays += (i ? ", " : "") + faulty[i];
    if (faulty.size() > kNamesShown) relays += fmt::format(" and {} more", faulty.size() - kNamesShown);
    // "none" keeps the field filled, so a script always finds a value after "faulty relays:".
    if (faulty.empty()) relays = "none";
    // Records that could not be written whole are named here: the log may end mid-line, and a
    // script must see why the run is an error.
    std::string lost;
    for (const auto& line : records_lost())
        lost += (lost.empty() ? "; RECORDS INCOMPLETE: " : ", ") + line;
    // An error caused by lost records gets its own meaning instead of the general error text.
    const char* meaning = !records_lost().empty() && exit_code == BATCH_ERROR
                              ? "the run's records could not be written whole"
                              : batch_exit_meaning(exit_code);
    // Scripts read this line: a count of stopped steps is added only when there is one, and the
    // drifting relays only when the history found some.
    const std::string stopped = c.stopped ? fmt::format(", {} stopped", c.stopped) : "";
    const std::vector<std::string> drifting = drifting_relay_names(run, map);
    std::string drift;
    for (std::size_t i = 0; i < drifting.size() && i < kNamesShown; ++i)
        drift += (i ? ", " : "; drifting relays: ") + drifting[i];
    if (drifting.size() > kNamesShown) drift += fmt::format(" and {} more", drifting.size() - kNamesShown);
    // Example: "qv-rlx: summary: steps 5 passed, 0 failed, 0 errored, 0 not run; verdicts 5
    // passed, 0 failed; faulty relays: none; elapsed 1.23 s; exit 0 (all tests passed)".
    return fmt::format(
        "qv-rlx: summary: steps {} passed, {} failed, {} errored, {} not run{}; verdicts {} passed, "
        "{} failed; faulty relays: {}{}; elapsed {:.2f} s{}; exit {} ({})",
        c.passed, c.failed, c.errored, c.not_run, stopped, run.verdicts_passed, run.verdicts_failed, relays,
        drift, run.elapsed, lost, exit_code, meaning);
}

// The one source of --help and of the man page (help2man reads it: "Options:", "Environment:" and
// "Examples:" become sections of their own, "Exit status:" the EXIT STATUS section).
const char* usage_text() {
    return "Usage: qv-rlx [--bench FILE|demo] [--testlist FILE] [--screenshot FILE]\n"
           "  or:  qv-rlx --headless [--bench FILE|demo] [--dmm KIND[:RESOURCE]] [OPTION]... --run NAME|all\n"
           "  or:  qv-rlx --list-instruments [--bench FILE|demo]\n"
           "  or:  qv-rlx history [--history URL] [OPTION]...   (the run history: qv-rlx history --help)\n"
           "Self-test tool for PXI relay switching modules: closes relay paths, reads settled resistances\n"
           "with a DMM, judges every relay and lists every faulty relay by its K number. Without\n"
           "--headless the operator's window opens.\n"
           "\n"
           "Options:\n"
           "  -h, --help                 show this help and exit\n"
           "      --version              show the release and exit\n"
           "      --bench FILE|demo      plug in a virtual bench (a bench file, or the built-in demo bench)\n"
           "                             in place of hardware; windows, logs and reports say VIRTUAL BENCH\n"
           "      --testlist FILE        use this defined test list instead of the operator's\n"
           "      --screenshot FILE      draw the main window into a PNG file and exit (needs no display)\n"
           "      --list-instruments     print the instruments that answer within two seconds, one a line "
           "as\n"
           "                             \"RESOURCE  IDENTIFICATION\": LAN instruments (VXI-11 broadcast,\n"
           "                             mDNS), bench instruments, serial adapters and usbtmc devices;\n"
           "                             exits 0, or 2 when none answered\n"
           "      --headless             run without windows: the results window goes to standard output,\n"
           "                             the console window (fault summaries) to standard error\n"
           "      --dmm KIND[:RESOURCE]  select the DMM as Resources > Select DMM does (kinds below); with\n"
           "                             --bench and no --dmm, the bench's own DMM (custom:bench)\n"
           "      --module TEXT          select the first discovered module whose menu entry contains TEXT;\n"
           "                             with --bench and no --module, the bench's first module\n"
           "      --run NAME[,NAME...]|all\n"
           "                             check these tests of the list (or all of them) and press RUN\n"
           "      --answer TITLE=BUTTON  answer the popups whose title contains TITLE with BUTTON, a button\n"
           "                             some popup of the program has: yes, no, ok, cancel, repeat, true,\n"
           "                             false, \"Single Channel\", \"All Channels\", \"Factory Restore\",\n"
           "                             1, 2, 3, or text:VALUE (any other is refused); several for one\n"
           "                             TITLE answer its popups in order, the last one all that follow\n"
           "                             (--answer Calibration='Single Channel' --answer "
           "Calibration=text:2);\n"
           "                             a popup no --answer fits takes its default\n"
           "      --answer PANEL=CONTROL:N,...,ok|cancel\n"
           "                             answer a selection panel, in order per panel:\n"
           "                             DCSELECT=DC1ST:N,DC2ND:N,ok (daughter cards),\n"
           "                             POPUP1_PNL=COLUMN:N,ROW:N,ROW_2:N,SUB:N,DC:N,ok (single column),\n"
           "                             POPUP2_PNL=K_1:N,K_2:N,K_3:N,K_4:N,K_5:N,ok (single relays);\n"
           "                             a panel nobody answers ends its step\n"
           "      --loop N               run N passes\n"
           "      --continuous           run passes until stopped (Ctrl-C or TERM)\n"
           "      --pause-on-fail        the main panel's \"Pause on FAIL\" (answer with --answer)\n"
           "      --stop-on-fail         end the run after the first failed test\n"
           "      --stop-on-error        end the run after the first test that ended in error\n"
           "      --log FILE             write the log file (\".log\" is added when missing)\n"
           "      --append               append to the log file instead of overwriting it\n"
           "      --console FILE         write the console window to FILE instead of standard error\n"
           "      --report FILE          write the run as an HTML page (.html), JSON (.json, schema in\n"
           "                             share/qv-rlx/qv-rlx-report.schema.json) or JUnit XML (.xml); once "
           "per\n"
           "                             format for several; report and log paths are checked before the "
           "run\n"
           "      --history URL|sqlite:PATH|off\n"
           "                             record every run in the run history (default: $QVRLX_HISTORY, else\n"
           "                             $XDG_DATA_HOME/qv-rlx/history.sqlite); a run the database cannot\n"
           "                             take waits in a local spool\n"
           "      --drift-threshold F|Xohm\n"
           "                             a closed path whose reading rose over its baseline by more than F\n"
           "                             of the margin to its limit (default 0.25), or by X ohms, is "
           "reported\n"
           "                             under RELAY DRIFT WARNINGS; no verdict changes\n"
           "      --exit-on-drift        exit 4 when all tests passed but a relay is drifting\n"
           "A headless run ends with one summary line on standard error; a console line that repeats the\n"
           "one before it is counted, not printed again. In a loop (--loop, --continuous) a pass whose\n"
           "Initialize fails ends the run with status 2, unless the popup \"Loop Mode\" is answered yes\n"
           "(--answer 'Loop Mode=yes'): then the loop goes on and waits 10 s after every such pass.\n"
           "\n"
           "DMM kinds (--dmm KIND[:RESOURCE]):\n"
           "  simulate                   the simulated DMM; no resource\n"
           "  handheld                   a hand held DMM whose verdicts the operator enters; no resource\n"
           "  kd473:N                    QV KD-473 card N (0 = the first card)\n"
           "  kd837:N                    QV KD-837 (7.5 digit) card N (0 = the first card)\n"
           "  ni:RESOURCE                NI 4065/4070/4071/4072 through NI-DMM: ni:Dev1, ni:DAQ::1::INSTR\n"
           "  hp34401:RESOURCE           Agilent 34401A/34410A through VISA: hp34401:GPIB0::22::INSTR,\n"
           "                             hp34401:TCPIP0::10.0.0.5::5025::SOCKET, hp34401:ASRL1::INSTR\n"
           "  ke20xx:RESOURCE            Keithley 20xx through VISA: ke20xx:GPIB0::16::INSTR\n"
           "  custom[:RESOURCE]          the plug-in DMM library; custom:bench reads the virtual bench\n"
           "\n"
           "Exit status:\n"
           "  0                          all tests passed\n"
           "  1                          a test failed\n"
           "  2                          an error, a refused option, nothing run, or a log, summary, report\n"
           "                             or console file that could not be written whole (the summary\n"
           "                             line says RECORDS INCOMPLETE)\n"
           "  3                          the run was stopped (STOP, Ctrl-C or TERM) before its end\n"
           "  4                          (only with --exit-on-drift) all tests passed but a relay is\n"
           "                             drifting\n"
           "\n"
           "Environment:\n"
           "  QVRLX_BENCH                a bench file or \"demo\", as --bench sets it\n"
           "  QVRLX_CAL_DIR              the DMM cards' calibration files (else $XDG_DATA_HOME/qv-rlx/cal,\n"
           "                             else ~/.local/share/qv-rlx/cal)\n"
           "  QVRLX_VISA_LIBRARY         the VISA library to load, or \"builtin\" for the built-in "
           "transports\n"
           "  QVRLX_NIDMM_LIBRARY        the NI-DMM library to load in place of libnidmm.so\n"
           "  QVRLX_CUSTOM_DMM           the plug-in DMM library, as an absolute path\n"
           "  QVRLX_HISTORY              the run history database (a URL or sqlite:PATH), as --history sets "
           "it\n"
           "  XDG_CONFIG_HOME            an installed program keeps the operator's test list and settings\n"
           "                             in $XDG_CONFIG_HOME/qv-rlx (else ~/.config/qv-rlx)\n"
           "\n"
           "Examples:\n"
           "  qv-rlx --bench demo\n"
           "  qv-rlx --headless --bench demo --run all\n"
           "  qv-rlx --headless --bench demo --run all --report run.html --log run.log\n"
           "  qv-rlx --headless --dmm hp34401:GPIB0::22::INSTR --module KM-247 --run all --stop-on-fail\n";
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string* error) {
    // Options are read from left to right. A flag may repeat harmlessly, a value option keeps its
    // last value, and --answer and --report gather every occurrence.
    CommandLine cmd;
    const std::map<std::string_view, bool*> flags{
        {"--help", &cmd.help},
        {"-h", &cmd.help},
        {"--version", &cmd.version},
        {"--headless", &cmd.headless},
        {"--list-instruments", &cmd.list_instruments},
        {"--continuous", &cmd.continuous},
        {"--pause-on-fail", &cmd.pause_on_fail},
        {"--stop-on-fail", &cmd.stop_on_fail},
        {"--stop-on-error", &cmd.stop_on_error},
        {"--append", &cmd.append},
        {"--exit-on-drift", &cmd.exit_on_drift},
    };
    const std::map<std::string_view, std::string*> values{
        {"--screenshot", &cmd.screenshot},
        {"--testlist", &cmd.testlist},
        {"--bench", &cmd.bench},
        {"--dmm", &cmd.dmm},
        {"--module", &cmd.module},
        {"--log", &cmd.log},
        {"--console", &cmd.console},
        {"--history", &cmd.history},
        {"--drift-threshold", &cmd.drift_threshold},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const auto f = flags.find(arg); f != flags.end()) {
            *f->second = true;
            continue;
        }
        // Besides the plain value options, these four take a value that is parsed or gathered
        // below.
        const bool takes_value =
            values.count(arg) || arg == "--answer" || arg == "--run" || arg == "--loop" || arg == "--report";
        if (!takes_value) {
            *error = fmt::format("unknown option \"{}\"", arg);
            return std::nullopt;
        }
        // Both a missing value ("--log" last) and an empty one ("--log ''") are refused. Any other
        // next argument, even one starting with "--", is taken as the value.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            *error = fmt::format("{} needs a value", arg);
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (const auto v = values.find(arg); v != values.end()) {
            *v->second = value;
        } else if (arg == "--answer") {
            const auto eq = value.find('=');
            // The text is split at the first '=', so a button may itself contain '='. Example:
            // "=yes" and "Loop Mode=" are refused.
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
                *error = fmt::format("--answer needs TITLE=BUTTON, not \"{}\"", value);
                return std::nullopt;
            }
            const std::string title = value.substr(0, eq), button = value.substr(eq + 1);
            // A title equal to a selection panel's name makes a panel answer; any other title
            // makes a popup rule.
            if (find_panel(title)) {
                CommandLine::PanelAnswer answer;
                if (!parse_panel_answer(title, button, &answer, error)) return std::nullopt;
                cmd.panel_answers.push_back(std::move(answer));
            } else if (!is_popup_button(button)) {
                *error =
                    fmt::format("--answer \"{}\": no popup of the program has the button \"{}\" (buttons: "
                                "{}, or text:VALUE; selection panels: {})",
                                value, button, popup_buttons_text(), panel_names_text());
                return std::nullopt;
            } else {
                cmd.answers.emplace_back(title, button);
            }
        } else if (arg == "--report") {
            // The format is taken from the file name, which report_format_of judges; anything
            // other than .html, .json or .xml is refused.
            if (report_format_of(value) == ReportFormat::Unknown) {
                *error = fmt::format("the report file \"{}\" must end in .html, .json or .xml", value);
                return std::nullopt;
            }
            // Example: "--report a.html --report b.html" is refused, while an .html and a .json
            // report go together.
            for (const auto& other : cmd.reports)
                if (report_format_of(other) == report_format_of(value)) {
                    *error = fmt::format("--report \"{}\" and \"{}\" are of one format: one file per format",
                                         other, value);
                    return std::nullopt;
                }
            cmd.reports.push_back(value);
        } else if (arg == "--run") {
            // Empty items are skipped: "a,,b" gives a and b, and "," gives none, which run_batch
            // then reports as nothing to run.
            for (std::size_t start = 0; start <= value.size();) {
                const auto comma = std::min(value.find(',', start), value.size());
                if (comma > start) cmd.run.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        } else { // --loop
            int n = 0;
            // Example: "3" gives 3 passes; "3x", "0" and "-1" are refused.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n < 1) {
                *error = fmt::format("--loop needs a number of passes of 1 or more, not \"{}\"", value);
                return std::nullopt;
            }
            cmd.loop = n;
        }
    }
    if (cmd.loop > 0 && cmd.continuous) {
        *error = "--loop and --continuous exclude each other";
        return std::nullopt;
    }
    // Any option that only matters for a run without windows requires --headless.
    const bool batch_only = !cmd.dmm.empty() || !cmd.module.empty() || !cmd.answers.empty() ||
                            !cmd.run.empty() || cmd.loop || cmd.continuous || cmd.pause_on_fail ||
                            cmd.stop_on_fail || cmd.stop_on_error || !cmd.log.empty() || cmd.append ||
                            !cmd.console.empty() || !cmd.reports.empty() || cmd.exit_on_drift;
    if (batch_only && !cmd.headless) {
        *error = "the run options need --headless";
        return std::nullopt;
    }
    // --list-instruments takes no option besides --bench.
    if (cmd.list_instruments &&
        (cmd.headless || batch_only || !cmd.screenshot.empty() || !cmd.testlist.empty())) {
        *error = "--list-instruments goes only with --bench";
        return std::nullopt;
    }
    if (cmd.headless && !cmd.screenshot.empty()) {
        *error = "--screenshot renders the window and does not go with --headless";
        return std::nullopt;
    }
    // A bench file is checked now, so a wrong path is refused before any startup; "demo" is built
    // in and needs no file.
    if (!cmd.bench.empty() && cmd.bench != "demo") {
        const std::string problem = InputFileProblem(cmd.bench);
        if (!problem.empty()) {
            *error = fmt::format("the bench file \"{}\" {}", cmd.bench,
                                 problem == "does not exist" ? "cannot be found" : problem);
            return std::nullopt;
        }
    }
    // "all" beside any other name is refused; "all,all" also counts as two names and is refused.
    if (std::count(cmd.run.begin(), cmd.run.end(), "all") && cmd.run.size() > 1) {
        *error = "--run all does not go with test names";
        return std::nullopt;
    }
    return cmd;
}

int run_batch(const CommandLine& cmd, const std::string& program_path, int argc, char** argv) {
    std::unique_ptr<FILE, FileCloser> console_file;
    if (!cmd.console.empty()) {
        // The console file is opened before the run-time starts, so a bad path costs nothing. The
        // "e" mode, a glibc extension, sets close-on-exec.
        console_file.reset(std::fopen(cmd.console.c_str(), "we"));
        if (!console_file) {
            std::fprintf(stderr, "qv-rlx: cannot open the console file \"%s\"\n", cmd.console.c_str());
            return BATCH_ERROR;
        }
    }
    if (InitCVIRTE(argc, argv, UiBackend::Headless) < 0) {
        std::fprintf(stderr, "qv-rlx: the panel run-time cannot start\n");
        return BATCH_ERROR;
    }
    // Lives on this stack frame; terminal_lines points at it until detach resets the pointer.
    TerminalLines terminal(stderr);
    terminal_lines = &terminal;
    FILE* console = console_file.get();
    // Console text goes to the console file when one was given, and otherwise to standard error
    // through the repeat folding.
    SetConsoleSink([console, &cmd, &terminal](std::string_view text) {
        if (!console) {
            terminal.write(text);
        } else if (!write_whole(console, text)) {
            note_record_lost("console file", cmd.console, errno);
        }
    });
    SetTextBoxSink([](int panel, int control, std::string_view text) {
        // Only the main panel's results box goes to standard output; every other text box is
        // ignored.
        if (panel != UI_Handle || control != IVPUI_RESULT_DISP) return;
        if (!write_whole(stdout, text)) note_record_lost("results on standard output", "", errno);
    });
    // Rules from an earlier batch are cleared, and a popup that no --answer fits takes its default
    // instead of waiting.
    ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::TakeDefault);
    ui_headless::ClearPopupRules();
    for (const auto& [title, button] : cmd.answers)
        ui_headless::AddPopupRule(title, button);
    ui_headless::SetPopupObserver([&terminal](const ui_headless::PopupRecord& popup) {
        // Standard output is flushed first, so on a shared terminal the popup line follows the
        // results printed so far.
        std::fflush(stdout);
        terminal.end_line();
        terminal.write(fmt::format("[popup] {} | {} -> {}\n", one_line(popup.title), one_line(popup.text),
                                   popup.answer));
        std::fflush(stderr);
        // Printed is kept: a long loop must not gather every popup it ever showed.
        ui_headless::ClearPopupLog();
    });

    // Batch runs neither read nor write the operator's saved panel settings: a script gets the
    // same run from the same command line, and leaves the GUI's settings as they were.
    const RuvLaunch launch{program_path, cmd.testlist, false, false};
    // The sinks and the observer write through locals of this function: undone on every way out.
    const auto detach = [&terminal] {
        // finish runs before the sinks are removed, so a held line and its repeat count still
        // reach the terminal.
        terminal.finish();
        SetTextBoxSink(nullptr);
        SetConsoleSink(nullptr);
        ui_headless::SetPopupObserver(nullptr);
        terminal_lines = nullptr;
        CloseCVIRTE();
    };
    // On a failed startup, shutdown and detach still run, because the sinks and the run-time were
    // already set up.
    if (ruv_startup(launch) != 0) {
        ruv_shutdown(launch);
        detach();
        return BATCH_ERROR;
    }
    std::string error;
    // Stays BATCH_ERROR on every path that does not press RUN.
    int exit_code = BATCH_ERROR;
    if (!startup_faults().empty()) {
        // Already told on standard error: nothing runs on a chassis that could not be set up.
    } else if (!outputs_writable(cmd, &error) || !prepare_run(cmd, &error)) {
        terminal.write("qv-rlx: " + error + "\n");
    } else if (cmd.run.empty()) {
        terminal.write("qv-rlx: nothing to run (use --run NAME[,NAME...] or --run all)\n");
    } else {
        // Stop signals and the panel-answering hook are installed only for a run that is really
        // pressed.
        install_stop_signals(cmd.panel_answers);
        // The reports are written as the run ends, by their observer of the run record.
        request_run_reports(cmd.reports);
        // The results are read right after ProcessSystemEvents returns, from LastRun,
        // LastRunRecord and run_reports().
        ui_headless::PressButton(UI_Handle, IVPUI_RUNBUTTON);
        ProcessSystemEvents();
        const FaultMapData& map = run_reports().map;
        for (const auto& failure : run_reports().failures) {
            // A script that asked for the report must not take its absence for a pass.
            note_record_lost("report file", failure.path, failure.error);
            terminal.end_line();
            terminal.write("qv-rlx: " + failure.reason + "\n");
        }
        // A failed flush of the results is a lost record, which makes the exit code BATCH_ERROR.
        if (std::fflush(stdout) != 0) note_record_lost("results on standard output", "", errno);
        terminal.finish();
        // Example: a pass with no errors or failures, no signal and --exit-on-drift with one
        // drifting relay gives BATCH_DRIFTING. With a signal it gives BATCH_STOPPED instead.
        exit_code = verdict_of_last_run();
        // A signal after the last step (while the report was written) still means "stopped".
        // As during the run, a stop counts before what the steps found; lost records count before both.
        if (stop_ever_requested && records_lost().empty()) exit_code = BATCH_STOPPED;
        // Drift changes no verdict; asked for, it only tells a script apart from a plain pass.
        if (cmd.exit_on_drift && exit_code == BATCH_ALL_PASSED &&
            !drifting_relay_names(LastRunRecord, map).empty())
            exit_code = BATCH_DRIFTING;
        // The summary is a line of its own, also after a fault map picture without a line end.
        std::fprintf(stderr, "%s\n", run_summary_line(LastRunRecord, map, exit_code).c_str());
    }
    // Runs on every path. Signals are removed only after ruv_shutdown, so a signal during shutdown
    // still just sets a flag. detach comes last because it closes the run-time.
    std::fflush(stdout);
    terminal.finish();
    forget_run_reports();
    ruv_shutdown(launch);
    remove_stop_signals();
    detach();
    return exit_code;
}
