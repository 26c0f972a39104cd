// Reporting: the results window, the log file, step banners and the verdict on a measurement.
#pragma once

#include <string_view>

extern int disable_val;
extern int PauseOnFail;
extern int IGNORE_PAUSE_ON_FAIL;
extern int REPEAT_ACTIVE;
extern double RepeatTime;
extern int tick_cnt;
extern short pass_fail;

// Appends the text as it is to the results window (unless "Disable Results: All") and, while
// logging, to the log file. Texts carry their own line ends.
void ReturnMessage(std::string_view text);
void ReturnMessageLogged(std::string_view text);
int begin_border(std::string_view name);
int end_border(std::string_view name);
// Shows or hides the status line of the main panel.
void UIpopup(std::string_view text, int visible);

// Judges a reading against its limits (mode 0: not below the lower limit, "(GT)", isolation;
// 1: inside the window, "(IR)"; 2: not above the upper limit, "(LT)", contact resistance), reports it and,
// with "Pause on FAIL", lets the operator go on, stop pausing, or repeat. Returns 1 when the measurement is
// to be repeated. The verdict (1 pass, 0 fail) goes to *passFail.
int ReturnSwitchResult(short mode, double measured, double loLimit, double hiLimit,
                       std::string_view description, std::string_view tag, short* passFail);

int checkDisableResults(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

// Clears the per-run reporting state (pause state, dash count); the run calls it at its start.
void reset_reporting_for_run();
