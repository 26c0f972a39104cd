/*
 * Shared plumbing of the relay tests over global state: verdicts are counted and go through
 * measure_and_report or a scaled measure-and-judge loop, MATRIX flag writes are bounds-checked and
 * reported to the classifier and fault map, and the rest reads panel and run flags, fills the
 * switch strings, shows popups, waits on events and queries the qvsw session.
 */
#include "relay/relay_common.h"

#include <algorithm>
#include <cstring>

#include "exec/fault_map.h"
#include "relay/relay_classify.h"
#include "ui/ui.h"

namespace {

// Every MATRIX access here is checked against this grid; cells outside it are neither read nor
// written.
constexpr int kSlots = 21, kRows = 17, kColumns = 529;

bool in_grid(int slot, int row, int column) {
    return slot >= 0 && slot < kSlots && row >= 0 && row < kRows && column >= 0 && column < kColumns;
}

void copy_switchstr(char* target, const std::string& text) {
    // At most 79 characters, so the terminator fits the 80-character buffer.
    const std::size_t n = std::min<std::size_t>(text.size(), 79);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

int main_panel_check(int control) {
    int value = 0;
    // Without a main panel the setting reads as 0, i.e. off.
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, control, &value);
    return value;
}

} // namespace

namespace {
long g_verdicts = 0;
}

long relay_verdicts() {
    return g_verdicts;
}

int relay_verdict(short kind, int mode, double expected, double low, double high, const std::string& text,
                  const char* label, double scale) {
    ++g_verdicts;
    // Unscaled steps go straight to measure_and_report; otherwise each reading is scaled before
    // judging, e.g. 0.5 with scale 1e6 is judged as 500000, and measured again while
    // ReturnSwitchResult returns 1.
    if (scale == 1.0) return measure_and_report(mode, expected, kind, low, high, text.c_str(), label);
    // A reading in another unit is converted before it is judged.
    do {
        result = measure_resistor(mode, expected);
        if (result == R_CANCEL) return RES_CANCEL;
        result *= scale;
    } while (ReturnSwitchResult(kind, result, low, high, text.c_str(), label, &pass_fail) == 1);
    return pass_fail == 1 ? RES_PASS : RES_FAIL;
}

int relay_closed_step(double high, const std::string& text, const char* label) {
    // Kind 2 judges only against `high`.
    return relay_verdict(2, 3, high, 0.0, high, text, label);
}

int relay_open_step(double low, const std::string& text, const char* label) {
    return relay_verdict(0, 3, low, low, 0.0, text, label);
}

int relay_unjudged_reading(int mode, double expected) {
    result = measure_resistor(mode, expected);
    return result == R_CANCEL ? RES_CANCEL : RES_PASS;
}

void relay_flag(int slot, int row, int column, int bits) {
    if (!in_grid(slot, row, column)) return;
    int& flags = MATRIX[slot][row][column].flags;
    // Noted before the OR so the classifier sees the old flags.
    relay_note_verdict(slot, row, column, flags, bits);
    flags |= bits;
    fault_map_changed();
}

void relay_flag_set(int slot, int row, int column, int bits) {
    if (!in_grid(slot, row, column)) return;
    // 0 as the old flags makes the classifier drop the cell's earlier evidence before the
    // overwrite.
    relay_note_verdict(slot, row, column, 0, bits);
    MATRIX[slot][row][column].flags = bits;
    fault_map_changed();
}

int relay_flags(int slot, int row, int column) {
    return in_grid(slot, row, column) ? MATRIX[slot][row][column].flags : 0;
}

bool relay_initialized() {
    if (qvsw_initialized && dmm_initialized) return true;
    MessagePopup("ERROR",
                 "Nothing has been initialized or init was not successfully completed!\nPlease select "
                 "step Initialize and start again...");
    return false;
}

bool relay_ask_for_adapter() {
    return main_panel_check(IVPUI_ASKFORADAPTER) != 0;
}
bool relay_stop_on_fail() {
    return SOF != 0;
}
bool relay_stop_on_error() {
    return SOE != 0;
}

bool relay_stop_requested() {
    // Events go first so a STOP pressed just now is already in SDR.
    ProcessSystemEvents();
    return SDR != 0;
}

bool relay_simulated_dmm() {
    return selectedDMM == 1;
}

void relay_set_switchstr1(const std::string& text) {
    copy_switchstr(SWITCHSTR1, text);
}
void relay_set_switchstr2(const std::string& text) {
    copy_switchstr(SWITCHSTR2, text);
}

const char* relay_pole_text() {
    return AorB == 0 ? "1 POLE" : "2 POLE";
}

void relay_popup(const char* title, const std::string& text) {
    MessagePopup(title, text.c_str());
}

void relay_error_call(const char* what) {
    relay_popup("error in function call",
                relay_fmt("function only for %s modules applicable\n\n        TEST WILL ABORT", what));
}

bool relay_wait_for(const std::function<bool()>& done) {
    // Without a window system only posted actions and the test hook can end the wait, and both
    // act within a few rounds; past that nobody is left to answer and waiting on would hang.
    constexpr int kHeadlessRounds = 1000;
    // SDR is checked each round; headless, a wait still not done after 1000 rounds returns false
    // with a message.
    for (int round = 0; !done(); ++round) {
        if (SDR) return false;
        if (CurrentUiBackend() == UiBackend::Headless && round >= kHeadlessRounds) {
            ReturnMessage("no operator answer to the selection panel\n");
            return false;
        }
        ProcessSystemEvents();
    }
    return true;
}

int relay_dc_count(int subUnit) {
    int n = 0;
    qvsw_status = qvsw_getSubAttribute(qvsw_handle, subUnit, 1, 256, &n);
    return n;
}

int relay_bank_count() {
    int inputs = 0, outputs = 0;
    // Only the output count is returned; inputs are dropped.
    qvsw_status = qvsw_getSubCounts(qvsw_handle, &inputs, &outputs);
    return outputs;
}
