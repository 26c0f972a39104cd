// The calibration table of a TVX8xx card: the constants of its calibration record, section by
// section in file order, plus the fixed constants that loading and start-up install.
#pragma once

#include "calfile.h"

#include <cstddef>
#include <cstdint>

namespace tolcore {

struct OffsetGain {
    double offset = 0.0;
    double gain = 1.0;
};

struct DmmCalTable {
    std::array<double, 3> ad{};               // A/D linearity a0 a1 a2
    std::array<OffsetGain, 5> vdc{};          // DC volts ranges 0..4
    double vacZero = 0.0;                     // AC zero
    std::array<OffsetGain, 5> vac{};          // AC volts ranges 5..9
    std::array<std::uint32_t, 5> vacConfig{}; // AC compensation bits 12-16 of the configuration word
    std::array<OffsetGain, 8> idc{};          // DC current ranges 14..21
    std::array<OffsetGain, 4> iac{};          // AC current ranges 10..13
    std::array<OffsetGain, 8> ohm2w{};        // 2-wire ohms ranges 29..36
    std::array<OffsetGain, 7> ohm4w{};        // 4-wire ohms ranges 22..28
    double counter = 1.0;                     // frequency counter gain
    double temp = 0.0;                        // temperature constant, file value x 4.0
    std::array<double, 8> caps{};             // capacitance ranges 44..51
    std::array<OffsetGain, 2> dac{};          // trim DAC
    std::array<OffsetGain, 4> pktopk{};       // peak-to-peak
    OffsetGain vdcSource{};                   // DC voltage source
    std::array<OffsetGain, 2> vacSource{};    // AC voltage source ranges
    std::array<double, 6> dciSource{};        // DC current source
    std::array<double, 6> inductors{};        // inductance ranges 68..73
    bool hasSpecial = false;
    std::array<OffsetGain, 10> special{}; // optional constant pairs

    // TPX830: offset and gain of the inductance ranges 57..62.
    std::array<OffsetGain, 6> inductorPairs{};

    // Installed by loading and start-up, not read from the file.
    std::array<double, 7> inductCorrection{}; // inductance correction factors
    double inductReference = 0.0;             // inductance reference constant
    std::array<double, 6> inductConstants{};  // second group of inductance constants
    double fastGain = 1.0;                    // fast-aperture gain
    std::array<double, 2> workPair{};         // cleared by every load
};

// The sections of a calibration record in file order. Both families' records share them; only the
// TVX8xx record ends with "special".
enum RecordSection : std::size_t {
    CalAd,
    CalVdc,
    CalVac,
    CalIdc,
    CalIac,
    CalOhm2w,
    CalOhm4w,
    CalCounter,
    CalTemp,
    CalCaps,
    CalDac,
    CalPkToPk,
    CalVdcSource,
    CalVacSource,
    CalDciSource,
    CalInductors,
    CalSpecial,
};

// The record layout of the TVX8xx cards.
const CalFormat& tvxCalFormat();

// AC compensation code of a "vac" line as stored in the configuration word.
std::uint32_t vacCompensationBits(int code);

// Copies the sections from "vdc" to "dci_source" that both families read alike into the table; "vac"
// holds the AC zero and then offset, gain and compensation code of each of vacRanges ranges.
// What "ad" and "inductors" hold differ by family.
void fillMeasureSections(const CalRecord& record, std::size_t vacRanges, DmmCalTable& table);

// Copies a parsed record into the table. `firstLoad`: the slot is not yet initialised, so a
// TVX880 also takes its inductance correction factors and reference constant from the record.
void fillCalTable(const CalRecord& record, int dmmType, bool firstLoad, DmmCalTable& table);

// Start-up's built-in inductance constants (they replace what loading installed).
void resetInductanceConstants(DmmCalTable& table);

} // namespace tolcore
