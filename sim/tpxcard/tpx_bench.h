// TPXNN cards of a bench: the "dmms" list of a bench file, or the built-in demo bench.
//
// Each entry of "dmms" of this family ("family": "B", "tpx" or "TPXNN") becomes one card on the
// virtual PCI bus, in list order, so its place among them is its DMM number:
//   { "family": "B", "card_id": 4400, "type": 830, "hw_word": 2,
//     "faults": ["silent_mcu", "wrong_ping", "refuse_quick", "dead_scratch", "line_overrun",
//                "line_framing", "line_parity", "line_fifo"],
//     "wrong_echo_at": 0..255, "cal_type": 820, "cal_date": "MM/DD/YYYY", "cal_file": true,
//     "input": {"resistance": 100} }
// "input" (optional) connects the DMM to a fixed source instead of the switch module's terminals,
// as on family A: {"resistance": ohms}, {"dc_volts": V}, {"ac_volts": V, "frequency": Hz},
// {"current": A}, {"capacitance": F, "parallel_r": ohms}, {"inductance": H, "q": Q}. Each function
// group reads only its own quantity (the ohms and RTD ranges read open on another).
// "demo" is one TPX830 (card id 4400).
//
// Calibration file: the family keeps no record on the card, so a card's record lives only in
// the calibration file on the computer it was delivered with. The bench plays that part: when it
// is put on the bus, each card's record (neutral factors, dated today unless "cal_date" says
// otherwise, of type "cal_type" when given) is appended to "vxcacal.dat" in the drivers'
// calibration directory ($QVRLX_CAL_DIR, else $XDG_DATA_HOME/qv-rlx/cal, else
// ~/.local/share/qv-rlx/cal), which is where DMMInit(n, "C:\\vxcacal.dat") reads it. A file that
// already holds a record for the card keeps it, except that a record an earlier bench wrote with
// single-value inductor lines is brought to the pairs the family reads; "cal_file": false
// supplies nothing.
#pragma once

#include "tpx_card.h"

#include <string>
#include <vector>

namespace tpxsim {

struct BenchCard {
    TpxCardConfig config;
    tvxsim::TvxFaults faults;
    TpxMcuFaults mcuFaults;
    int calType = 0;     // type written into the supplied record (0: the card's)
    std::string calDate; // date of the supplied record ("" = today)
    bool supplyCalFile = true;
    int dmmIndex = 0;        // the entry's place in the bench file's DMM list: the DMM the bench wires it to
    tvxsim::CardInput input; // the DMM's input, when the bench file gives one
};

// The family's cards of a bench ("demo" or a file name). False with a reason on a bad file or entry.
bool readBenchCards(const std::string& bench, std::vector<BenchCard>& cards, std::string& error);
bool readBenchText(const std::string& text, std::vector<BenchCard>& cards, std::string& error);

// A calibration record with neutral factors in this family's layout.
std::string tpxCalRecord(int cardId, int type, const std::string& date);

// Appends the card's record to the calibration file unless the file already holds one for the
// card (a legacy record of the bench's own is upgraded in place). False with a reason when the
// file cannot be written.
bool supplyCalRecord(const std::string& localPath, const BenchCard& card, std::string& error);

// Builds the bench's cards, supplies their calibration records and attaches the cards to the
// virtual bus; returns how many, or -1.
int populateBench(const std::string& bench, std::string& error);

} // namespace tpxsim
