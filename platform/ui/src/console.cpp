// The console (standard I/O) window: a line buffer of bounded length, mirrored by the view.
#include <cstdarg>
#include <cstdio>

#include "model.h"
#include "view.h"

using namespace qvui;

void ConsoleWrite(std::string_view text) {
    auto& con = rt().console;
    // Text goes into the bounded line buffer first; the sink and the view then get the raw text as
    // passed, not the split lines.
    append_lines(con.lines, text, static_cast<std::size_t>(con.maxLines));
    if (auto& sink = rt().consoleSink) sink(text);
    view().console_appended(text);
}

// Formats in two passes: the first vsnprintf only measures, the second writes into a buffer sized
// from that count.
void ConsolePrintf(const char* fmt, ...) {
    if (!fmt) return;
    va_list args;
    va_start(args, fmt);
    va_list again;
    // A va_list is spent by the measuring pass, so the second pass needs its own copy taken before
    // the first runs.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    // A negative count (encoding error) or zero (empty result) writes nothing to the console.
    if (n > 0) {
        // One extra byte holds vsnprintf's terminator; the resize below drops it. With "%d items"
        // and 12, n is 8 and the buffer 9.
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(static_cast<std::size_t>(n));
        ConsoleWrite(text);
    }
    va_end(again);
}

void Cls() {
    // Leaves one empty line, not an empty vector; GetConsoleLines drops a trailing empty line, so
    // it reports no lines after this.
    rt().console.lines = {std::string()};
    view().console_reset();
}

int SetStdioWindowOptions(int maxLines, int bringToFrontWhenModified, int showLineNumbers) {
    auto& con = rt().console;
    // Validation comes before any field is written, so a bad limit changes none of the three
    // options.
    if (maxLines < 1) return fail(UIE_BadValue, "console: at least one line must be kept");
    con.maxLines = maxLines;
    // Any non-zero flag counts as true.
    con.bringToFront = bringToFrontWhenModified != 0;
    con.showLineNumbers = showLineNumbers != 0;
    append_lines(con.lines, "", static_cast<std::size_t>(maxLines)); // trims to the new limit
    view().console_changed();
    return ok();
}

int SetStdioWindowSize(int height, int width) {
    // Both dimensions must be positive; on failure neither is stored.
    if (height <= 0 || width <= 0) return fail(UIE_BadValue, "console: size must be positive");
    rt().console.height = height;
    rt().console.width = width;
    view().console_changed();
    return ok();
}

int GetStdioWindowSize(int* height, int* width) {
    if (!height || !width) return fail(UIE_BadValue, "null pointer");
    *height = rt().console.height;
    *width = rt().console.width;
    return ok();
}

// No range check, so negative positions are stored as given.
int SetStdioWindowPosition(int top, int left) {
    rt().console.top = top;
    rt().console.left = left;
    view().console_changed();
    return ok();
}

int GetStdioWindowPosition(int* top, int* left) {
    if (!top || !left) return fail(UIE_BadValue, "null pointer");
    *top = rt().console.top;
    *left = rt().console.left;
    return ok();
}

int SetStdioWindowVisibility(int visible) {
    rt().console.visible = visible != 0;
    view().console_changed();
    return ok();
}

int GetStdioWindowVisibility(int* visible) {
    if (!visible) return fail(UIE_BadValue, "null pointer");
    *visible = rt().console.visible ? 1 : 0;
    return ok();
}

std::vector<std::string> GetConsoleLines() {
    const auto& lines = rt().console.lines;
    std::vector<std::string> out(lines.begin(), lines.end());
    // A trailing empty entry is not reported: {"a","b",""} comes back as {"a","b"}.
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

void SetConsoleSink(std::function<void(std::string_view)> sink) {
    // Replaces any earlier sink; an empty function turns forwarding off, because ConsoleWrite only
    // calls a sink that tests true.
    rt().consoleSink = std::move(sink);
}

void SetTextBoxSink(std::function<void(int, int, std::string_view)> sink) {
    // Replaces any earlier text box sink; append_text calls it with the panel handle, control id
    // and appended text.
    rt().textBoxSink = std::move(sink);
}
