/*
 * Draws the relay test results of each bank as a text picture and lists the faulty relays.
 * display_matrix runs up to two drawing passes. When logging is on, file_pass opens the summary
 * file and points g_passFile at it, so StdioPrint (and with it draw_pass) writes there; the second
 * pass goes to the console. Each pass draws either the daisy-chain display or the picture that
 * draw_bank and display_cell build from the MATRIX flags. The fault summary then goes to the
 * results window, and fault_map_show runs last.
 */
#include "relay/display_matrix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "exec/fault_map.h"
#include "exec/log_file.h"
#include "exec/step_registry.h"
#include "relay/TributaryDaisyChain.h"
#include "relay/relay_common.h"
#include "ui/ui.h"

// Path of the summary file, read from the UI on each file pass; snprintf cuts a longer path to 259
// characters.
char StdioPrint_File[260] = "";

namespace {

// Caps for the loops over MATRIX: bank_count, rows and columns clamp the module's sizes into 0 up
// to these values.
constexpr int kMaxBanks = 20, kMaxRows = 16, kMaxColumns = 528;
// A cell whose flags are exactly both pass bits counts as all-pass; flags 0 means untested, and
// any other value is listed as a fault.
constexpr int kGood = PASSOPEN | PASSCLOSED;

// Non-null only between file_pass's header and its trailing newline; while set, StdioPrint writes
// here instead of to the console.
std::FILE* g_passFile = nullptr; // the summary file during the file pass

const std::string& dashes75() {
    static const std::string s(75, '-');
    return s;
}
const std::string& stars76() {
    static const std::string s(76, '*');
    return s;
}

int bank_count() {
    const int nb = isMATRIX ? MAX_SUB : MAX_DC;
    return nb < 0 ? 0 : nb > kMaxBanks ? kMaxBanks : nb;
}
int rows() {
    return MAX_Y < 0 ? 0 : MAX_Y > kMaxRows ? kMaxRows : MAX_Y;
}
int columns() {
    return MAX_X < 0 ? 0 : MAX_X > kMaxColumns ? kMaxColumns : MAX_X;
}

// Isolation relays are drawn and listed only when the index lies inside the 80-entry module table
// and that entry has noIsolation 0.
bool has_isolation() {
    return usedRLXmodule >= 0 && usedRLXmodule < 80 && RLXmodules[usedRLXmodule].noIsolation == 0;
}

// Five extra blanks set the columns past 145 apart, in the header and in every row.
void column_gap(std::string& out, int x) {
    if (x == 146) out += "     ";
}

void draw_bank(std::string& out, int b) {
    if (isKORA)
        out += relay_fmt("\n\nDaughtercard %i\n", b);
    else if (isMUX || isMATRIX)
        out += relay_fmt("\n\nBANK %i\n", b);
    else
        out += "\n";

    out += "X      ";
    for (int x = 1; x <= columns(); ++x) {
        out += relay_fmt("%3i    ", x);
        if (x == 145) out += "     ";
    }
    // On a KORA daughter card past the first, a second header line gives the global column number:
    // with MAX_X 16, card 3 column 1 reads 33. A MUX module gets only the line break.
    if (isKORA && b > 1) {
        out += "\n      ";
        if (!isMUX)
            for (int x = 1; x <= columns(); ++x)
                out += relay_fmt("%4i   ", x + (b - 1) * MAX_X);
    }
    for (int y = 1; y <= rows(); ++y) {
        // Rows below 10 get a leading blank so the row labels line up.
        out += relay_fmt(y < 10 ? "\n Y%i:" : "\nY%i:", y);
        for (int x = 1; x <= columns(); ++x) {
            column_gap(out, x);
            const auto& c = MATRIX[b][y][x];
            out += display_cell(c.flags, c.relay, c.flags2, false);
        }
    }
    // Row 0 of a bank holds the isolation relays, indexed by row; is992 modules keep a second set
    // in flags2 and relay2.
    if ((isMUX || isKORA) && has_isolation()) {
        const int n = rows();
        out += "\nIsolationrelays\n";
        if (isDUAL) out += "YxA";
        for (int y = 1; y <= n; ++y)
            out += display_cell(MATRIX[b][0][y].flags, MATRIX[b][0][y].relay, 0, true);
        if (is992) {
            out += "\n";
            for (int y = 1; y <= n; ++y)
                out += display_cell(MATRIX[b][0][y].flags2, MATRIX[b][0][y].relay2, 0, true);
        }
        if (isDUAL) {
            out += "\nYxB";
            // The dual-bus B relays follow the A ones in row 0 at n+1 to 2n, capped at the column
            // limit.
            for (int y = n + 1; y <= 2 * n && y <= kMaxColumns; ++y)
                out += display_cell(MATRIX[b][0][y].flags, MATRIX[b][0][y].relay, 0, true);
        }
    }
}

std::string picture() {
    std::string out;
    // Each cell and each column label is seven characters, so a bank takes about rows + 3 lines of
    // columns * 7 + 16 characters; one bank of 8 rows and 16 columns reserves 11 * 128 + 256 =
    // 1664.
    out.reserve(static_cast<std::size_t>(bank_count()) * (rows() + 3) * (columns() * 7 + 16) + 256);
    out += "            __=ALL PASS     SPACE=UNTESTED     *=FAIL MARKER               \n";
    out += dashes75();
    for (int b = 1; b <= bank_count(); ++b) {
        // A disp_mode of 0 draws every bank. Otherwise bit b - 1 selects bank b and banks past 12
        // are skipped, so disp_mode 5 draws banks 1 and 3.
        if (disp_mode != 0 && (b > 12 || !(disp_mode & (1 << (b - 1))))) continue;
        draw_bank(out, b);
    }
    return out;
}

// One pass: the daisy-chain display, or the picture of every bank to draw.
void draw_pass() {
    run_display_matrix = 1;
    // The screen is cleared only for the console pass, so the file pass leaves the console as it
    // was.
    if (!g_passFile) Cls();
    // The daisy-chain modules draw their own picture.
    if (isTRIBUTARY) {
        display_TributaryDaisyChain();
        return;
    }
    StdioPrint(picture());
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void file_pass() {
    std::string path;
    GetCtrlVal(UI_Handle, IVPUI_SUMFILENAME, &path);
    std::snprintf(StdioPrint_File, sizeof StdioPrint_File, "%s", path.c_str());
    int append = 0;
    GetCtrlVal(UI_Handle, IVPUI_OVER_APPND, &append);
    // Mode a appends to an existing summary and w replaces it; the deleter closes the stream if
    // the function returns before the explicit close.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(StdioPrint_File, append ? "a" : "w"));
    if (!file) {
        // The picture still reaches the console and the fault summary the results window.
        note_record_lost("summary file", StdioPrint_File, errno);
        ReturnMessage(relay_fmt("\nsummary file %s could not be opened\n", StdioPrint_File).c_str());
        return;
    }
    std::string release;
    GetCtrlVal(UI_Handle, IVPUI_RELEASE, &release);
    // When appending, an extra blank line separates this record from the previous one.
    std::string head = append ? "\n" : "";
    head += "\n" + dashes75() + "\n" + relay_fmt("%s %s %s\n", DateStr(), TimeStr(), release);
    std::fputs(head.c_str(), file.get());
    // It must be cleared again before the stream is closed, or later StdioPrint calls would write
    // to a closed file.
    g_passFile = file.get();
    draw_pass();
    g_passFile = nullptr;
    std::fputs("\n", file.get());
    // A full disk or a file-size limit shows only here: every write above went to the stream's
    // buffer, and the stream remembers a short one.
    errno = 0;
    bool whole = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    int err = errno;
    // release hands the stream over so the deleter does not close it a second time. A close error
    // is kept only when the flush succeeded, so the first error found is the one reported.
    if (std::fclose(file.release()) != 0 && whole) {
        whole = false;
        err = errno;
    }
    if (!whole) {
        note_record_lost("summary file", StdioPrint_File, err);
        ReturnMessage(relay_fmt("\nsummary file %s could not be written whole (%s)\n", StdioPrint_File,
                                std::strerror(err ? err : EIO)));
    }
}

// Lists every faulty relay (flags neither untested nor all-pass) under its heading.
void fault_summary() {
    bool listed = false;
    std::string text;
    // heading adds a section title once, before that section's first listed relay; first is reset
    // for the isolation section.
    auto heading = [&](bool& first, const char* title) {
        if (!first) return;
        first = false;
        text += "\n\n" + stars76() + "\n" + title;
    };
    bool first = true;
    for (int b = 1; b <= bank_count(); ++b)
        for (int y = 1; y <= rows(); ++y)
            for (int x = 1; x <= columns(); ++x) {
                const auto& c = MATRIX[b][y][x];
                if (c.flags == 0 || c.flags == kGood) continue;
                heading(first, "FAULT SUMMARY\nduring test the following relays have been fault detected:");
                if (isKORA)
                    text += relay_fmt("\nDC%i K%i", b, c.relay);
                else if (isMUX || isMATRIX)
                    text += relay_fmt("\nBANK%i K%i", b, c.relay);
                else
                    text += relay_fmt("\nK%i", c.relay);
                listed = true;
            }
    if (has_isolation()) {
        first = true;
        // Isolation relays sit in row 0, scanned here by column up to columns(), and are always
        // labelled with the DC number whatever the module kind.
        auto isolation = [&](int b, int flags, int relay) {
            if (flags == 0 || flags == kGood) return;
            heading(first, "FAULT SUMMARY ISOLATION RELAYS\nduring test the following relays have been "
                           "fault detected:");
            text += relay_fmt("\nDC%i K%i", b, relay);
            listed = true;
        };
        for (int b = 1; b <= bank_count(); ++b) {
            for (int x = 1; x <= columns(); ++x)
                isolation(b, MATRIX[b][0][x].flags, MATRIX[b][0][x].relay);
            // The KM-992's second isolation relay set (front-panel bus) is listed as well: the
            // picture shows it, and a fault there would otherwise go unreported.
            if (is992)
                for (int x = 1; x <= columns(); ++x)
                    isolation(b, MATRIX[b][0][x].flags2, MATRIX[b][0][x].relay2);
        }
    }
    // Nothing is printed when no relay is faulty.
    if (listed) {
        text += "\n" + stars76() + "\n";
        ReturnMessage(text.c_str());
    }
}

} // namespace

// Each cell is seven characters: a marker, K and the relay number in three digits. For relay 12:
// untested reads "  K012 ", all-pass "__K012 ", welded "W*K012 ", flags 6 with flags2 1 "6*K012R",
// other faults " *K012 ". Outside row 0, flags2 equal to 1 adds the trailing R.
std::string display_cell(int flags, int relay, int flags2, bool row0) {
    if (flags == 0) return relay_fmt("%s K%03i ", " ", relay);
    if (flags == kGood) return relay_fmt(!row0 && flags2 == 1 ? "%s_K%03iR" : "%s_K%03i ", "_", relay);
    if (flags & WELDED) return relay_fmt("%s*K%03i ", "W", relay);
    if (!row0 && flags2 == 1) return relay_fmt("%x*K%03iR", flags, relay);
    return relay_fmt(" *K%03i ", relay);
}

void StdioPrint(std::string_view text) {
    if (g_passFile)
        std::fwrite(text.data(), 1, text.size(), g_passFile);
    else
        ConsoleWrite(text);
}

int display_matrix() {
    // Resistor-card modules are refused before anything is drawn.
    if (isRcard) {
        relay_popup("error in function call",
                    "function not for resistor card modules applicable\n\n        TEST WILL ABORT");
        return RES_ABORT;
    }
    int logging = 0;
    GetCtrlVal(UI_Handle, IVPUI_LOGONOFF, &logging);
    // The file pass runs before the console pass, so the console picture appears whether or not
    // the file could be written.
    if (logging) file_pass();
    draw_pass();
    fault_summary();
    fault_map_show();
    return RES_PASS;
}

REGISTER_STEP(display_matrix);
