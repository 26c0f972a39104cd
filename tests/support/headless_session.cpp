/*
 * Runs one headless test session: begin puts the clock on virtual time, remembers the current
 * directory, makes a scratch directory with mkdtemp and enters it, then starts the run-time
 * headless with unanswered popups counted as failures. The test must pass the returned path to
 * end_headless_session, which checks popups before closing the run-time.
 */
#include "headless_session.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "qvclock/clock.h"
#include "ui/ui.h"

namespace {
// Written by begin and read by end, so sessions cannot nest: a second begin would overwrite it.
std::filesystem::path original_dir;
}

std::filesystem::path begin_headless_session(const std::string& prefix) {
    qvclock::UseVirtualTime(true);
    original_dir = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the six X's in place, which is why the string's own buffer is passed; on
    // failure the empty path makes end skip the removal.
    if (mkdtemp(templ.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory " << templ;
        return {};
    }
    const std::filesystem::path dir = templ;
    std::filesystem::current_path(dir);
    EXPECT_GE(InitCVIRTE(0, nullptr, UiBackend::Headless), 0);
    ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::Fail);
    ui_headless::ClearPopupRules();
    ui_headless::ClearPopupLog();
    return dir;
}

void end_headless_session(const std::filesystem::path& dir) {
    for (const auto& popup : ui_headless::UnansweredPopups())
        ADD_FAILURE() << "unanswered popup: " << popup.title << " | " << popup.text;
    CloseCVIRTE();
    // Leaving the scratch directory first means remove_all never deletes the current directory;
    // the error_code overload keeps a failed removal from throwing.
    std::filesystem::current_path(original_dir);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}
