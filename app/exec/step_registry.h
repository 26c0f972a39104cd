// Step functions and UI callbacks are found by name: the test list names a step function, the
// panel resource names its callbacks. Each source file registers its own with the macros below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

// A test step: no arguments; 1 pass, 2 error, anything else fail.
using StepFunction = int (*)();

struct StepRegistration {
    StepRegistration(const char* name, StepFunction fn);
};
struct CtrlCallbackRegistration {
    CtrlCallbackRegistration(const char* name, CtrlCallbackPtr fn) { RegisterCtrlCallback(name, fn); }
};
struct MenuCallbackRegistration {
    MenuCallbackRegistration(const char* name, MenuCallbackPtr fn) { RegisterMenuCallback(name, fn); }
};

// The step registered under exactly this (case-sensitive) name, or nullptr.
StepFunction find_step(std::string_view name);
// Every registered step name, sorted.
std::vector<std::string> registered_steps();

#define QVRLX_CAT2(a, b) a##b
#define QVRLX_CAT(a, b) QVRLX_CAT2(a, b)
#define REGISTER_STEP(fn)                                                                                    \
    static const StepRegistration QVRLX_CAT(step_reg_, __LINE__) {                                           \
#fn, fn                                                                                              \
    }
#define REGISTER_CTRL_CALLBACK(fn)                                                                           \
    static const CtrlCallbackRegistration QVRLX_CAT(ctrl_reg_, __LINE__) {                                   \
#fn, fn                                                                                              \
    }
#define REGISTER_MENU_CALLBACK(fn)                                                                           \
    static const MenuCallbackRegistration QVRLX_CAT(menu_reg_, __LINE__) {                                   \
#fn, fn                                                                                              \
    }
