/*
 * Tests uncommitted and Form C relay modules relay by relay against the self-test adapter. Both
 * tests share one frame, run_worker, and differ only in a Worker: the texts it prints and the
 * Limits it judges by. The frame refuses other module kinds, checks the adapter and channel count,
 * then reads the idle resistance with nothing energised. A failing idle reading is treated as
 * welded contacts and, for the plain contact test, moves the limits to the parallel value. Each
 * relay is then energised and released in turn, each step judged, flagged in the relay grid and
 * counted toward the step result.
 */
#include <cstdlib>
#include <cstring>

#include "exec/run_record.h"
#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/operator_verdict.h"
#include "relay/relay_common.h"
#include "relay/scan_uncommitted.h"
#include "relay/selectAorB.h"
#include "ui/ui.h"

namespace {

// What distinguishes the two workers: the values they expect and the texts they print.
struct Limits {
    // Each state has an expected value, a low and a high limit, and the verdict kind handed to
    // relay_operator_verdict for that state.
    double closedExpected, closedLow, closedHigh; // energised step
    short closedKind;
    double openExpected, openLow, openHigh; // released step (and the idle check)
    short openKind;
};

struct Worker {
    bool formC;
    const char* energiseText;
    const char* energiseLabel;
    const char* releaseText;
    Limits limits;
};

// Plain contacts: energised readings are judged in range (VERDICT_IR) between MIN_RUNCOM and
// MAX_RUNCOM of pole set AorB, expected at their midpoint, e.g. 1 and 3 give 2; released readings
// are judged with VERDICT_GT against R_OPEN_LIMIT.
Worker contact_worker() {
    const double E = (MAX_RUNCOM[AorB] + MIN_RUNCOM[AorB]) / 2;
    return {false,
            " CLOSE CH%i",
            "#26\n",
            " OPEN CH%i",
            {E, MIN_RUNCOM[AorB], MAX_RUNCOM[AorB], VERDICT_IR, R_OPEN_LIMIT, R_OPEN_LIMIT, 0.0, VERDICT_GT}};
}

Worker formc_worker() {
    // With every relay at rest the resting contacts of all relays are in parallel.
    const double rest = ((MAX_RUNCOM_FORMC[AorB] + MIN_RUNCOM_FORMC[AorB]) / 2) / (MAX_X > 0 ? MAX_X : 1);
    return {true,
            " ACTIVATE CH%i",
            "#27\n",
            " DEACTIVATE CH%i",
            {RCONTACT1[AorB], 0.0, RCONTACT1[AorB], VERDICT_LT, rest, rest - 0.05 * rest, rest + 0.05 * rest,
             VERDICT_IR}};
}

// Returns true, after reporting, for MUX, KORA and matrix modules, which this test does not serve;
// every other kind goes on.
bool not_for_this_module() {
    if (!isMUX && !isKORA && !isMATRIX) return false;
    relay_error_call("uncommitted relay");
    return true;
}

// The idle reading of a welded module: the operator's hand held value, or the reading taken.
// false when the operator entered no usable value.
bool welded_idle_reading(double* r0) {
    // With a bench DMM, the idle reading already taken, held in the global result, is the value
    // used.
    if (selectedDMM != DMM_KIND_HANDHELD) {
        *r0 = result;
        return true;
    }
    DMM_HAND_state = 0;
    std::string text;
    // A nonzero return from PromptPopup counts as no answer and gives false.
    if (PromptPopup("hand held DMM result",
                    "enter resistor value measured from hand held DMM\n\n(format XX.X or XX.XX in Ohms)",
                    &text, 10) != 0)
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text without a number, a negative value, NaN (it fails value >= 0.0) or anything above 1e12
    // is refused.
    if (end == text.c_str() || !(value >= 0.0) || value > 1e12) {
        relay_popup("error in data entry", "no resistor value entered");
        return false;
    }
    *r0 = std::strtod(relay_fmt("%.2f", value).c_str(), nullptr);
    return true;
}

// The shared frame of both workers.
int run_worker(const Worker& w, int first, int last) {
    run_record_limits_own(); // a run before in this step may have judged against its idle
    if (not_for_this_module()) return RES_ABORT;
    if (relay_ask_for_adapter()) {
        // Card 0 only feeds the place text, and KORA modules were refused above, so that text
        // reads "module".
        const int adapter = selectAorB(0, 0);
        if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    }
    if (!relay_channels_match()) return RES_ABORT;
    const std::string title = relay_fmt("SCAN UNCOMMITTED (%s)", relay_module_entry().kind);
    begin_border(title);
    relay_set_switchstr1(title);
    relay_set_switchstr2("idle state");
    Limits l = w.limits;
    int res = RES_PASS;

    // Idle: nothing energised. A DMM error here leaves nothing to judge the relays against.
    result = measure_resistor(3, l.openExpected);
    // An operator cancel during the idle reading ends the step at once with RES_CANCEL.
    if (result == R_CANCEL) return RES_CANCEL;
    if (DMMERROR) {
        end_border(title);
        return RES_ABORT;
    }
    // A hand held reading counts as a pass only when DMM_HAND_state is 1.
    if (selectedDMM == DMM_KIND_HANDHELD) {
        pass_fail = DMM_HAND_state == 1 ? 1 : 0;
    } else {
        // While ReturnSwitchResult returns 1 the idle reading is taken again and re-judged; any
        // other return ends the loop with its verdict in pass_fail.
        while (ReturnSwitchResult(l.openKind, result, l.openLow, l.openHigh, "idle state", "#25\n",
                                  &pass_fail) == 1) {
            result = measure_resistor(3, l.openExpected);
            if (result == R_CANCEL) return RES_CANCEL;
        }
    }
    // Any idle verdict other than pass means welded contacts; without a usable idle value the step
    // aborts, as nothing is left to judge the relays against.
    if (pass_fail != 1) {
        double r0 = 0.0;
        if (!welded_idle_reading(&r0)) {
            end_border(title);
            return RES_ABORT;
        }
        ReturnMessage("1 or more contacts are welded\n");
        relay_popup("FAIL detected", "1 or more contacts are welded\n");
        res = RES_FAIL;
        if (!w.formC) {
            // The welded contacts stay in parallel with every relay energised from now on.
            const double P = 1 / (1 / l.closedExpected + 1 / r0);
            // Worked: closedExpected 2 ohm and r0 2 ohm give P = 1, closed limits 0.95 to 1.05,
            // and the released low limit also becomes P. Form C keeps its own limits.
            l.closedExpected = P, l.closedLow = P - 0.05 * P, l.closedHigh = P + 0.05 * P;
            l.openExpected = P, l.openLow = P;
            // The run record then judges against the last reading's limits; the next run_worker
            // call restores its own.
            if (selectedDMM != DMM_KIND_HANDHELD) run_record_limits_from_last_reading();
        }
    }

    // Only relays the module has are driven.
    for (int n = first < 1 ? 1 : first; n <= last && n <= MAX_X; ++n) {
        // A stop request ends the loop with SDR cleared; relays tested so far keep their flags.
        if (relay_stop_requested()) {
            SDR = 0;
            break;
        }
        // Two steps per relay in this order: energise (state 1, mode 1, closed limits), then
        // release (state 0, mode 0, open limits), so each relay is left released before the next.
        const struct {
            int state;
            const char* text;
            const char* label;
            int mode;
            short kind;
            double expected, low, high;
            int pass, fail;
        } steps[] = {
            {1, w.energiseText, w.energiseLabel, 1, l.closedKind, l.closedExpected, l.closedLow, l.closedHigh,
             PASSCLOSED, FAILCLOSED},
            {0, w.releaseText, "#27\n", 0, l.openKind, l.openExpected, l.openLow, l.openHigh, PASSOPEN,
             FAILOPEN},
        };
        for (const auto& s : steps) {
            qvsw_status = sw_setChannelState(qvsw_handle, 1, n, s.state);
            const std::string text = relay_fmt(s.text, n);
            relay_set_switchstr2(text);
            const int v = relay_operator_verdict(s.kind, s.mode, s.expected, s.low, s.high, text, s.label);
            if (v == RES_CANCEL) return RES_CANCEL;
            // Relay n's grid flag on card 1, row 1 records the pass or fail code of the state just
            // tested.
            relay_flag(1, 1, n, v == RES_PASS ? s.pass : s.fail);
            if (v == RES_FAIL) {
                res = RES_FAIL;
                // With stop-on-fail set, the first failing step ends the test.
                if (relay_stop_on_fail()) return RES_FAIL;
            }
        }
    }
    end_border(title);
    return res;
}

// Form C is chosen only when the catalogue kind of the module under test is exactly "FormC".
bool module_is_formc() {
    return std::strcmp(relay_module_entry().kind, "FormC") == 0;
}

int worker_for_module(int first, int last) {
    return module_is_formc() ? uncommitted_FormC_test(first, last) : uncommitted_contact_test(first, last);
}

} // namespace

int uncommitted_contact_test(int first, int last) {
    return run_worker(contact_worker(), first, last);
}

int uncommitted_FormC_test(int first, int last) {
    return run_worker(formc_worker(), first, last);
}

// Runs every relay with the worker the module kind calls for; abort and cancel pass through, 1
// becomes RES_PASS and 0 RES_FAIL.
int scan_uncommitted() {
    disp_mode = 0;
    if (!relay_initialized()) return RES_ABORT;
    const int r = worker_for_module(1, MAX_X);
    if (r == RES_ABORT || r == RES_CANCEL) return r;
    return r != 0 ? RES_PASS : RES_FAIL;
}

REGISTER_STEP(scan_uncommitted);
