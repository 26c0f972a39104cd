// The log file: its name, logging on and off, and its life within a run (opened at the start,
// a header and a parameter trailer around every pass, closed at the end). Every write is
// flushed at once, so a crash in the middle of a pass loses no verdict already shown.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

extern char Log_File[260];
extern FILE* Log_FileID;
extern int Logging_Enabled;

// Opens Log_File for the run (append or overwrite as OVER_APPND says). On failure tells the
// operator and returns false: the run does not start.
bool log_open_for_run();
// Writes and flushes. A failing write (disk full, file-size limit, device gone) is reported once
// in the results window and noted as a lost record; the log stops there and the run goes on.
void log_write(std::string_view text);
void log_pass_header();
// Finish line and parameter summary; in overwrite mode the next pass writes from the start.
void log_pass_trailer();
void log_close_run();
// The run's files (log, summary, report, console copy) that could not be written whole, one line
// each naming the file (none for a stream) and the reason. Cleared at the start of a run; a run with any ends
// in error, whatever its verdicts, since its records cannot be trusted.
void note_record_lost(std::string_view what, std::string_view file, int err);
const std::vector<std::string>& records_lost();
void clear_records_lost();
// fwrite of the whole text and fflush; false (errno kept) when either falls short.
bool write_whole(FILE* file, std::string_view text);

// The lines of the parameter settings summary ("Rcontact1: ..." to "DMM wait: ..."), from the
// limit set in use.
std::string parameter_settings_summary();

// The log file name the operator meant: `path`, with ".log" added when it does not end in it.
std::string with_log_extension(std::string path);
// Sets Log_File and shows it with the summary file name derived from it. false when the path
// does not fit (Log_File keeps its value).
bool set_log_file_name(std::string_view path);
// Logging on or off as the LOGONOFF toggle does it, without the popups.
void apply_logging(int on);

void IVPMENU_GetLogFileName(int menuBar, int menuItem, void* callbackData, int panel);
int RUV_LogOnOff(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_LogFileName(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
