// Register-level model of a TPX810, TPX820 or TPX830 card on the virtual PCI bus. The bridge
// (PLX 9050 class), the UART with its line status and the guard-crossing loop are those of the
// TVX8xx model (sim/tvxcard), built with this family's device id; behind the UART the guard-side
// MCU answers this family's start-up (ping 0x55 0xAA 0x02 0x01, command 0x03 with two zero bytes),
// its function-range ('F') and rate ('R') commands, and slow conversions ('g') of the A/D with full
// scale 3.3, one conversion per 1/rate seconds. On the RTD ranges the gain step ('n' '0'..'3')
// selects the 4-wire band: the 30, 300, 3k or 30k ohm range's scale.
#pragma once

#include "further.h"
#include "tvx_card.h"

#include <functional>
#include <memory>
#include <vector>

namespace tpxsim {

inline constexpr std::uint16_t kDeviceId = 0x0810;

struct TpxCardConfig {
    int type = 830;                // 810, 820 or 830
    std::uint16_t subsystemId = 0; // 0: from the type; otherwise this id (an unknown card)
    std::uint16_t cardId = 0x2139;
    std::uint16_t manufactured = (23 << 9) | (5 << 5) | 9; // 10 May 2023
    std::uint32_t hwWord = 0x0002;
};

// Faults of the MCU beyond those of the shared card model (tvxsim::TvxFaults).
struct TpxMcuFaults {
    bool wrongPing = false;   // the last ping byte 0x00 instead of 0x01
    bool refuseQuick = false; // command 0x03 answered 0x01 0x00
    int adcErrors = 0;        // the next n conversions come with a wrong checksum
    // Condition bytes (bit 7 set) that replace the check byte of the next conversions, one each.
    std::vector<std::uint8_t> conditions;
};

// The subsystem id of a type (0x2136, 0x2137, 0x2139), 0 for another.
std::uint16_t subsystemOf(int type);

// The state the MCU's commands set, for tests.
struct TpxMcuState {
    int funcRange = 3;
    int rate = 10;
    long conversions = 0;
    TpxMcuFaults faults;
    double input = 0.0;                  // external input (V, A or ohms) when no source is set
    std::function<double()> inputSource; // the virtual bench: resistance between the terminals
    // A bench-file input in place of both: each function group sees only the quantity it measures.
    tvxsim::CardInput fixed;
    double chipTemperature = 35.0; // degrees C at the internal sensor (group 56)
};

// Connects a bench-file input to the card: the converter's quantities and the signal of the further
// machinery (frequency, capacitance's parallel resistance, inductor's Q).
void applyInput(tvxsim::TvxCard& card, TpxMcuState& state, const tvxsim::CardInput& input);

// Builds a card and installs the family's MCU commands. The returned card goes on the bus with
// qvpci::AttachVirtualCard; `state` stays valid as long as the card.
std::shared_ptr<tvxsim::TvxCard> makeTpxCard(const TpxCardConfig& config,
                                             std::shared_ptr<TpxMcuState>& state);

// The converter value (full scale 3.3) of an input on a function-range code, before linearity;
// infinity when the code cannot show it. `rtdBand` is the 4-wire band of the RTD ranges 43..47.
double converterValue(int code, double input, int rtdBand = 1);

} // namespace tpxsim
