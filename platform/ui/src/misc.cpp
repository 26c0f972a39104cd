// Date and time texts, the seconds clock, beep, documents, the computer's name.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "model.h"
#include "qvclock/clock.h"
#include "view.h"

using namespace qvui;

namespace qvui {
// Without a desktop there is nothing to show the document in; a missing file is still an error.
int View::open_document(const std::string& path) {
    const bool url = path.find("://") != std::string::npos;
    std::error_code ec;
    if (!url && !std::filesystem::exists(path, ec)) return fail(UIE_FileError, "no such document: " + path);
    return ok();
}
} // namespace qvui

std::string DateStr() {
    const std::tm t = qvclock::LocalTime();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    return buf;
}

std::string TimeStr() {
    const std::tm t = qvclock::LocalTime();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

double Timer() {
    return qvclock::Seconds();
}

void Beep() {
    view().beep();
}

int OpenDocumentInDefaultViewer(const char* path) {
    if (!path || !*path) return fail(UIE_FileError, "no document named");
    return view().open_document(path);
}

int SetApplicationIdentity(const char* desktopFileName, const char* iconFile) {
    view().set_identity(desktopFileName ? desktopFileName : "", iconFile ? iconFile : "");
    return ok();
}

std::string GetComputerName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}
