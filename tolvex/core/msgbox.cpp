/*
 * Sends the driver's message boxes through one function pointer that can be replaced. By default
 * it writes one stderr line, with newlines turned into spaces and stop boxes prefixed "ERROR ".
 * beep rings only on a terminal.
 */
#include "msgbox.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace tolcore {

namespace {

void stderrBox(int icon, const char* title, const char* text) {
    std::string line = text ? text : "";
    for (char& c : line)
        if (c == '\n') c = ' ';
    std::fprintf(stderr, "%s%s: %s\n", icon == BoxStop ? "ERROR " : "", title ? title : "", line.c_str());
}

MessageBoxFn boxHook = stderrBox;

} // namespace

void setMessageBoxHook(MessageBoxFn fn) {
    boxHook = fn ? fn : stderrBox;
}

void showMessageBox(BoxIcon icon, const char* title, const char* text) {
    boxHook(icon, title, text);
}

void beep() {
    if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
}

} // namespace tolcore
