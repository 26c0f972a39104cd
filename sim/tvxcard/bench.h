// TVX8xx cards of a bench: the "dmms" list of a bench file, or the built-in demo bench.
//
// Each entry of "dmms" that belongs to this family ("family": "A", "tvx" or "TVX8xx") becomes one card
// on the virtual PCI bus, in list order, so its place among them is its DMM number:
//   { "family": "A", "card_id": 4660, "type": 880, "hw_word": 4,
//     "eeprom": "" | "calibrated" | "<record text>", "eeprom_file": "cal.txt",
//     "faults": ["silent_mcu", "wrong_ping", "dead_scratch", "wrong_echo", "garbage",
//                "dead_fast_channel"], "slow_answer_ms": 0,
//     "input": {"resistance": 100} }
// "input" (optional) connects the DMM to a fixed source instead of the switch module's terminals:
// {"resistance": ohms}, {"dc_volts": V}, {"ac_volts": V, "frequency": Hz}, {"current": A},
// {"capacitance": F, "parallel_r": ohms}, {"inductance": H, "q": Q}.
// "eeprom" empty or absent leaves the store erased; "calibrated" stores a neutral calibration record
// dated today; any other text is stored as it is. "eeprom_file" (relative to the bench file) takes
// the store's content from a file instead. Numbers may also be given as "0x..." texts.
// "demo" is one TVX880 (card id 4660) with a calibrated store.
#pragma once

#include "further.h"
#include "tvx_card.h"

#include <string>
#include <vector>

namespace tvxsim {

struct BenchCard {
    TvxCardConfig config;
    TvxFaults faults;
    CardInput input; // the DMM's input, when the bench file gives one
};

// The family's cards of a bench ("demo" or a file name). False with a reason on a bad file or entry.
bool readBenchCards(const std::string& bench, std::vector<BenchCard>& cards, std::string& error);
// The same for a bench file's text; relative "eeprom_file" names are taken from dir.
bool readBenchText(const std::string& text, const std::string& dir, std::vector<BenchCard>& cards,
                   std::string& error);
// A neutral calibration record for the card, dated today, as the store holds it.
std::string calibratedRecord(int cardId, int type);
// Builds the bench's cards and attaches them to the virtual bus; returns how many, or -1.
int populateBench(const std::string& bench, std::string& error);

} // namespace tvxsim
