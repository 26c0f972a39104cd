/*
 * Writes the run's log file: it opens the file for a run, puts a header and a trailer around each
 * pass, and closes it, truncating in overwrite mode. Every write goes through log_write, which
 * stops at the first failure. That failure is reported once by report_write_failure, which also
 * adds the file to the lost-records list that records_lost returns. The rest keeps Log_File, the
 * log and summary name controls and the logging switch in step for the menu and control callbacks.
 */
#include "exec/log_file.h"
#include "exec/shared_state.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "exec/param_setup.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_format.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

// Holds at most 259 characters and the terminator; set_log_file_name refuses longer paths.
char Log_File[260] = {};
FILE* Log_FileID = nullptr;
int Logging_Enabled = 0;

namespace {

bool write_failed = false; // reported once per run; nothing more is written after it
// Set by each pass trailer in overwrite mode; -1 means no pass has ended, and close then does not
// truncate.
long last_pass_end = -1;   // overwrite mode: where the last pass ended before the rewind
bool overwrite_mode = false;
std::vector<std::string> lost_records;

// A zero errno is reported as EIO. Without a results panel the message goes to standard error.
void report_write_failure(int err) {
    if (!err) err = EIO;
    write_failed = true;
    note_record_lost("log file", Log_File, err);
    const std::string text =
        fmt::format("\n*** LOG FILE ERROR: writing \"{}\" failed ({}). The log file ends here; the results "
                    "window goes on. ***\n",
                    Log_File, std::strerror(err));
    if (UI_Handle > 0) {
        SetCtrlVal(UI_Handle, IVPUI_RESULT_DISP, text);
    } else {
        std::fputs(text.c_str(), stderr);
    }
}

int limit_index() {
    return AorB == 1 ? 1 : 0;
}

} // namespace

// Records are matched by their name followed by a space, so a file that fails on every pass is
// listed once, for example as the log file "run.log" could not be written whole (No space left on
// device).
void note_record_lost(std::string_view what, std::string_view file, int err) {
    // One line per file: a log that failed once stays failed, and a looped run must not pile up
    // the same line pass after pass.
    const std::string name =
        file.empty() ? fmt::format("the {}", what) : fmt::format("the {} \"{}\"", what, file);
    for (const auto& known : lost_records)
        if (known.starts_with(name + " ")) return;
    lost_records.push_back(
        fmt::format("{} could not be written whole ({})", name, std::strerror(err ? err : EIO)));
}

const std::vector<std::string>& records_lost() {
    return lost_records;
}

void clear_records_lost() {
    lost_records.clear();
}

bool write_whole(FILE* file, std::string_view text) {
    // errno is cleared first, so a failure the library does not tag still reports EIO. Flushing
    // after every write makes a full disk show up at that write, not only at close.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
        if (!errno) errno = EIO;
        return false;
    }
    return true;
}

bool log_open_for_run() {
    int append = 0;
    // Without a UI the append switch stays 0, so a run with no panel always overwrites.
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, IVPUI_OVER_APPND, &append);
    overwrite_mode = !append;
    write_failed = false;
    last_pass_end = -1;
    // An empty Log_File opens nothing and takes the same error path as a failed fopen.
    Log_FileID = Log_File[0] ? std::fopen(Log_File, append ? "ae" : "we") : nullptr;
    if (!Log_FileID) {
        MessagePopup("        ERROR:", "Unable To Open Log File");
        return false;
    }
    return true;
}

void log_write(std::string_view text) {
    if (!Log_FileID || write_failed || text.empty()) return;
    if (!write_whole(Log_FileID, text)) report_write_failure(errno);
}

void log_pass_header() {
    std::string release;
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, IVPUI_RELEASE, &release);
    std::string text =
        fmt::format("\n******************************\nStart: {} {}\n{}\n", DateStr(), TimeStr(), release);
    if (virtual_bench_active())
        text += "*** VIRTUAL BENCH: simulated modules and DMM, not a hardware test ***\n";
    log_write(text);
}

std::string parameter_settings_summary() {
    const int i = limit_index();
    std::string t;
    auto line = [&t](const std::string& name, double ohms) {
        t += name + ": " + format_fixed(ohms, 2) + " Ohm\n";
    };
    line("Rcontact1", RCONTACT1[i]);
    line("Rcontact2", RCONTACT2[i]);
    line("Rcontact4", RCONTACT4[i]);
    line("Rcontact8", RCONTACT8[i]);
    line("Min Risolation", MIN_RISOL[i]);
    line("Max Risolation", MAX_RISOL[i]);
    line("Min Risolation Dual Bus", MIN_YB_RISOL);
    line("Max Risolation Dual Bus", MAX_YB_RISOL);
    // MIN_RMUX and MAX_RMUX are read at banks 1 to 4, so they need at least five entries.
    for (int bank = 1; bank <= 4; ++bank) {
        line(fmt::format("Min Risolation Mux Bank{}", bank), MIN_RMUX[bank]);
        line(fmt::format("Max Risolation Mux Bank{}", bank), MAX_RMUX[bank]);
    }
    line("Min Risolation Uncommitted", MIN_RUNCOM[i]);
    line("Max Risolation Uncommitted", MAX_RUNCOM[i]);
    t += fmt::format("Tributary Daisy Chain Module Tolerance: {}{}\n", format_fixed(5.0, 1), "%");
    line("Tributary Daisy Chain Module Offset", TribR_offset);
    t += fmt::format("DMM wait: {} ms\n", DMMWAIT);
    return t;
}

void log_pass_trailer() {
    std::string t = fmt::format("Finish : {} {}\n", DateStr(), TimeStr());
    t += "\n\n" + std::string(76, '*') + "\n";
    t += "PARAMETER SETTINGS SUMMARY\n";
    t += parameter_settings_summary();
    log_write(t);
    // The end of the pass is remembered and the file rewound, so the next pass of a looped run
    // writes over this one from the start.
    if (Log_FileID && overwrite_mode && !write_failed) {
        last_pass_end = std::ftell(Log_FileID);
        if (last_pass_end < 0 || std::fseek(Log_FileID, 0, SEEK_SET) != 0) report_write_failure(errno);
    }
}

void log_close_run() {
    if (!Log_FileID) return;
    if (std::fflush(Log_FileID) != 0 && !write_failed) report_write_failure(errno);
    // A looped run in overwrite mode writes each pass over the one before; a shorter last pass
    // must not leave the tail of a longer one behind it.
    if (overwrite_mode && last_pass_end >= 0 && !write_failed) {
        if (ftruncate(fileno(Log_FileID), last_pass_end) != 0) report_write_failure(errno);
    }
    // Cleared so that the fclose result is judged by its own error alone.
    errno = 0;
    if (std::fclose(Log_FileID) != 0 && !write_failed) report_write_failure(errno);
    Log_FileID = nullptr;
}

// Example: "run" becomes "run.log", "a.log" is kept, and "run.LOG" becomes "run.LOG.log" because
// the check is case-sensitive.
std::string with_log_extension(std::string path) {
    // The summary file is named after the log file with "sum" for "log"; without the extension
    // it would be a mangled name, or the log file itself.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".log") != 0) path += ".log";
    return path;
}

bool set_log_file_name(std::string_view path) {
    if (path.size() >= sizeof Log_File) return false;
    path.copy(Log_File, path.size());
    Log_File[path.size()] = '\0';
    if (UI_Handle <= 0) return true;
    SetCtrlVal(UI_Handle, IVPUI_LOGFILENAME, Log_File);
    // The summary name swaps the last three characters for "sum": "data/run.log" gives
    // "data/run.sum".
    if (path.size() >= 4) {
        SetCtrlVal(UI_Handle, IVPUI_SUMFILENAME, std::string(path.substr(0, path.size() - 3)) + "sum");
    }
    return true;
}

void apply_logging(int on) {
    Logging_Enabled = on ? 1 : 0;
    if (UI_Handle <= 0) return;
    SetCtrlVal(UI_Handle, IVPUI_LOGONOFF, Logging_Enabled);
    for (int control : {IVPUI_LOGFILENAME, IVPUI_SUMFILENAME, IVPUI_OVER_APPND}) {
        // Switching logging off dims the name and mode controls.
        SetCtrlAttribute(UI_Handle, control, ATTR_DIMMED, !Logging_Enabled);
    }
}

void IVPMENU_GetLogFileName(int, int, void*, int) {
    std::string remembered;
    GetCtrlVal(UI_Handle, IVPUI_LOGFILENAME, &remembered);
    std::string chosen;
    const int status = FileSelectPopup("", "*.log", "*.log", "Log File Name", VAL_SAVE_BUTTON, &chosen);
    // Cancel or an empty choice restores the name the control held.
    if (status <= 0 || chosen.empty()) {
        chosen = remembered;
    } else {
        chosen = with_log_extension(chosen);
    }
    // A path over 259 characters leaves the old name in place.
    if (!set_log_file_name(chosen)) {
        MessagePopup("Data Logging", "the path of the log file is too long (at most 259 characters)");
        set_log_file_name(remembered);
    }
}
REGISTER_MENU_CALLBACK(IVPMENU_GetLogFileName);

int RUV_LogOnOff(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::string name;
    GetCtrlVal(panel, IVPUI_LOGFILENAME, &name);
    int on = 0;
    GetCtrlVal(panel, control, &on);
    // With no log file name, logging is forced off, and apply_logging then resets the switch on
    // the panel.
    if (name.empty()) {
        MessagePopup("Data Logging", "no logfile selected,\n please select logfile first, use menu OPTIONS");
        on = 0;
    }
    apply_logging(on);
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_LogOnOff);

int RUV_LogFileName(int, int, int event, void*, int, int) {
    // The field only explains itself on focus; the name changes only through the Options menu.
    if (event == EVENT_GOT_FOCUS) {
        MessagePopup("Data Logging",
                     "this is not an edit field,\n please select file by using menu Options\\Logfile");
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_LogFileName);
