/*
 * Checks that the right self-test adapter is fitted by measuring its identification resistor. The
 * operator confirms the adapter first; on Form C modules it must be taken off the module but left
 * on the DMM, and is plugged back after. Every relay is opened, and a per-DMM table gives the
 * range, tolerance and scaling for the reading. A reading out of tolerance ends in RES_ABORT, just
 * like an operator refusal.
 */
#include "relay/selectAorB.h"

#include <cstring>

#include "dmm/test_customDMMdll.h"
#include "exec/step_registry.h"
#include "relay/relay_common.h"

namespace {

// How each DMM kind measures the identification resistor R (kilohm): the range set before
// (skipped on Tributary modules, with its tolerance and reading scale), the expected value
// handed to measure_resistor, the factor from it to the judged value in ohm, the range after.
struct AdapterDmm {
    int kind;
    int (*setrange)(int, int);
    int before;
    double tolerance; // before the range is set: 5 %
    double readScale; // reading multiplied (megohm range)
    double expectedPerKOhm;
    double limitScale; // expected value -> ohm
    int after;
};

const AdapterDmm* adapter_dmm(int kind) {
    // Worked: a 10 kilohm adapter on kind 8 gives expected 10000 and limits 9800 to 10200 ohm; on
    // kind 2 the expected value is 0.01 and the limits are built from 10000 ohm, with readScale
    // 1e6.
    static const AdapterDmm table[] = {
        {2, setrange_DMM_QVKD1, 26, 0.02, 1e+06, 1.0 / 1000, 1e+06, 17},
        {32, setrange_DMM_TVX880, 34, 0.02, 1e+06, 1.0 / 1000, 1e+06, 23},
        {8, setrange_DMM_HP34401, 1, 0.02, 1.0, 1000.0, 1.0, 0},
        {4, setrange_DMM_NI4070, 1, 0.02, 1.0, 1000.0, 1.0, 0},
        {64, setrange_DMM_KE2015, 1, 0.02, 1.0, 1000.0, 1.0, 0},
        {128, setrange_DMM_custom, 1, 0.05, 1.0, 1000.0, 1.0, 0},
    };
    // A DMM kind missing from the table gives nullptr, which selectAorB reports as no DMM found.
    for (const AdapterDmm& d : table)
        if (d.kind == kind) return &d;
    return nullptr;
}

bool confirm(const std::string& text) {
    return ConfirmPopup("verify selftest adapter", text.c_str()) == 1;
}

} // namespace

int selectAorB(int card, int /*mode*/) {
    const char* title = "Adapter ID";
    begin_border(title);
    const std::string place = isKORA ? relay_fmt("DC%i", card) : std::string("module");
    if (isRcard) {
        relay_popup("error in function call",
                    "function NOT for resistor card modules applicable\n\n        TEST WILL ABORT");
        return RES_ABORT;
    }
    // A catalogue index outside 0..79 falls back to entry 0.
    const int entry = usedRLXmodule >= 0 && usedRLXmodule < 80 ? usedRLXmodule : 0;
    const ModuleEntry& module = RLXmodules[entry];
    const bool formC = std::strcmp(module.kind, "FormC") == 0;
    if (formC) {
        if (!confirm(relay_fmt(
                "%s\n\n has adapter %s been removed from the PXI module, but CONNECTED to the DMM?\n",
                "to verify the correct self test adapter is used, it has to be DISCONNECTED from "
                "the module!",
                module.adapter))) {
            end_border(title);
            return RES_ABORT;
        }
    } else if (relay_ask_for_adapter()) {
        if (!confirm(relay_fmt("self test adapter %s plugged into %s?\n", module.adapter, place))) {
            end_border(title);
            return RES_ABORT;
        }
    }
    // Cleared before measuring, so no closed relay lies across the reading.
    qvsw_status = sw_clearCard(qvsw_handle);

    int verdict = RES_PASS;
    const AdapterDmm* dmm = adapter_dmm(selectedDMM);
    if (!dmm) {
        ReturnMessage("NO DMM FOUND");
        verdict = RES_ABORT;
    } else {
        double tolerance = 0.05, scale = 1.0;
        // Tributary modules keep the current range and use 5 % tolerance with a reading scale of
        // 1.
        if (!isTRIBUTARY) {
            dmm->setrange(nDmm, dmm->before);
            tolerance = dmm->tolerance;
            scale = dmm->readScale;
        }
        const double expected = module.adapterKOhm * dmm->expectedPerKOhm;
        const double E = expected * dmm->limitScale;
        const int v =
            relay_verdict(1, 3, expected, E - tolerance * E, E + tolerance * E, "Adapter Resistor Check",
                          "on fail check adapter type\nor check on probable welded relays", scale);
        if (v == RES_CANCEL) return RES_CANCEL;
        // The after range is set for every DMM kind, Tributary included.
        dmm->setrange(nDmm, dmm->after);
        // A value out of tolerance means a wrong adapter or a welded relay, and is returned as
        // RES_ABORT.
        if (v == RES_FAIL) {
            end_border(title);
            return RES_ABORT;
        }
    }
    if (formC &&
        !confirm(relay_fmt("has self test adapter %s been plugged back into %s?\n", module.adapter, place))) {
        end_border(title);
        return RES_ABORT;
    }
    end_border(title);
    return verdict;
}

// The simulated DMM passes without measuring; only RES_ABORT from selectAorB is kept, and every
// other result becomes RES_PASS.
int adapter_check() {
    if (!relay_initialized()) return RES_ABORT;
    if (relay_simulated_dmm()) return RES_PASS;
    return selectAorB(1, 2) == RES_ABORT ? RES_ABORT : RES_PASS;
}

REGISTER_STEP(adapter_check);
