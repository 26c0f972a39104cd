#include "dmm/all_dmm_functions.h"

#include <array>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "dmm/test_customDMMdll.h"
#include "exec/ruv_sup.h"
#include "ui/ui.h"

int DMMERROR = 0;

namespace {

// One row per kind: what the display shows, and the back-end functions. A missing range or
// function entry means the kind has no such operation (the front end returns 2).
struct DmmBackend {
    int kind;
    const char* label;
    int (*init)();
    int (*read)(int dmm, double* value);
    int (*autorange)(int dmm, int mode); // called with nDmm
    int (*close)(int dmm);
};

std::array<DmmBackend, 8> backends{{
    {DMM_KIND_SIMULATE, "SIMULATE", init_DMM_SIMULATE, read_DMM_SIMULATE, nullptr, close_DMM_SIMULATE},
    {DMM_KIND_QVKD1, "QV KD-473", init_DMM_QVKD1, read_DMM_QVKD1, autorange_DMM_QVKD1, close_DMM_QVKD1},
    {DMM_KIND_NI4070, "NI 4065/4070/4071/4072", init_DMM_NI4070, read_DMM_NI4070, setrange_DMM_NI4070,
     close_DMM_NI4070},
    {DMM_KIND_HP34401, "Agilent 34401A/34410A", init_DMM_HP34401, read_DMM_HP34401, setrange_DMM_HP34401,
     close_DMM_HP34401},
    {DMM_KIND_HANDHELD, "hand held DMM", nullptr, nullptr, nullptr, nullptr},
    {DMM_KIND_TVX880, "QV KD-837 (7.5 digit)", init_DMM_TVX880, read_DMM_TVX880, autorange_DMM_TVX880,
     close_DMM_TVX880},
    {DMM_KIND_KE2015, "Keithley 20xx (GPIB)", init_DMM_KE2015, read_DMM_KE2015, setrange_DMM_KE2015,
     close_DMM_KE2015},
    {DMM_KIND_CUSTOM, "CUSTOM DMM", call_init_DMM_custom, call_read_DMM_custom, setrange_DMM_custom,
     call_close_DMM_custom},
}};

DmmBackend* backend_of(int kind) {
    for (auto& b : backends)
        if (b.kind == kind) return &b;
    return nullptr;
}

const std::array<DmmBackend, 8> builtin_backends = backends;

} // namespace

void set_dmm_reader(int kind, int (*read)(int dmm, double* value)) {
    DmmBackend* b = backend_of(kind);
    if (!b) return;
    for (const auto& builtin : builtin_backends)
        if (builtin.kind == kind) b->read = read ? read : builtin.read;
}

const char* dmm_kind_label(int kind) {
    const DmmBackend* b = backend_of(kind);
    return b ? b->label : "";
}

// ---- front end ---------------------------------------------------------------------------------

int init_DMM() {
    if (selectedDMM == DMM_KIND_HANDHELD) {
        ReturnMessage("\nUse Hand Held DMM\n");
        // The operator is the instrument and is ready now. Without the flag every measuring
        // step would refuse to run with a hand held DMM.
        dmm_initialized = 1;
        return 1;
    }
    const DmmBackend* b = backend_of(selectedDMM);
    if (!b || !b->init) {
        MessagePopup("Init DMM",
                     "wrong or no DMM selected\n please consult Quorvel Vuzuruziro for implementation");
        return 2;
    }
    return b->init();
}

int read_DMM(int dmm, double* value) {
    double reading = 0.0;
    int status = 2;
    // The in-house cards set the flag on a failed read; cleared here for every kind, so that a
    // failure of one DMM does not stick to the next one chosen.
    DMMERROR = 0;
    const DmmBackend* b = backend_of(selectedDMM);
    if (b && b->read) status = b->read(dmm, &reading);
    *value = reading;
    return status;
}

int autorange_DMM(int /*dmm*/, int mode) {
    const DmmBackend* b = backend_of(selectedDMM);
    return b && b->autorange ? b->autorange(nDmm, mode) : 2;
}

int ResFunction_DMM(int /*dmm*/, int wires) {
    // Only the KD-473 card switches between 2- and 4-wire resistance on request.
    if (selectedDMM == DMM_KIND_QVKD1) {
        if (wires == 2) function_DMM_QVKD1(nDmm, 21);
        if (wires == 4) function_DMM_QVKD1(nDmm, 16);
    }
    return 2;
}

int close_DMM(int dmm) {
    const DmmBackend* b = backend_of(selectedDMM);
    if (!b || !b->close) return 2;
    int status = b->close(dmm);
    dmm_initialized = 0;
    return status;
}

// ---- shared reports of the back-ends -------------------------------------------------------------

bool dmm_init_banner(const char* banner) {
    ReturnMessage(banner);
    if (!dmm_initialized) return false;
    ReturnMessage("...done");
    return true;
}

int dmm_init_error(const char* popupText, const char* consoleText) {
    MessagePopup("Init DMM Error", popupText);
    ReturnMessage(consoleText);
    return 2;
}

int dmm_read_error() {
    MessagePopup("DMM Error", "Read from DMM");
    ReturnMessage("\nDMM Read Error\n");
    return 2;
}

int dmm_read_error(const std::string& cause) {
    if (cause.empty()) return dmm_read_error();
    MessagePopup("DMM Error", ("Read from DMM: " + cause).c_str());
    ReturnMessage("\nDMM Read Error: " + cause + "\n");
    return 2;
}

int dmm_unknown_range() {
    MessagePopup("Init DMM Error", "Set Function Range:Unknown Range");
    ReturnMessage("Init DMM Error:Set Function Range:Unknown Range");
    return 2;
}

// ---- simulated DMM -------------------------------------------------------------------------------

int init_DMM_SIMULATE() {
    // The simulated DMM also stands in for the switch module, so the tests run without one.
    qvsw_initialized = 1;
    dmm_initialized = 1;
    ReturnMessage("\nSIMULATE\n");
    return 1;
}

int read_DMM_SIMULATE(int /*dmm*/, double* value) {
    // Never seeded: every program start gives the same sequence of readings.
    *value = static_cast<double>(std::rand() % 100);
    return 1;
}

int close_DMM_SIMULATE(int /*dmm*/) {
    return 0;
}
