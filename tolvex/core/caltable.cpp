/*
 * Describes the TVX8xx calibration record layout for the generic parser and turns a parsed
 * CalRecord into a DmmCalTable. The sections array fixes the order and the type gates, the format
 * bundles it with the error codes, and the fill functions copy each section's numbers into the
 * matching table fields, taking pairs as offset and gain. A short or missing section leaves the
 * table's existing values for it in place.
 */
#include "caltable.h"

#include <algorithm>
#include <cmath>

namespace tolcore {

namespace {

// One entry per RecordSection, so the indices of record.values match the enum.
constexpr std::size_t SectionCount = CalSpecial + 1;

// Order and type gates of the record: counter from the TVX860 on, the next group above the
// TVX860, the sources and inductors on the TVX880 only. No comment may precede "counter".
constexpr CalFileSection kTvxSections[SectionCount] = {
    {"ad", 0, {{{1, 3}}}},
    {"vdc", 0, {{{5, 2}}}},
    {"vac", 0, {{{1, 1}, {5, 3}}}},
    {"idc", 0, {{{8, 2}}}},
    {"iac", 0, {{{4, 2}}}},
    {"2w-ohm", 0, {{{8, 2}}}},
    {"4w-ohm", 0, {{{7, 2}}}},
    {"counter", 860, {{{1, 1}}}, false},
    {"temp", 861, {{{1, 1}}}},
    {"caps", 861, {{{8, 1}}}},
    {"dac", 861, {{{2, 2}}}},
    {"pktopk", 861, {{{4, 2}}}},
    {"vdc_source", 861, {{{1, 2}}}},
    {"vac_source", 880, {{{2, 2}}}},
    {"dci_source", 880, {{{6, 1}}}},
    {"inductors", 880, {{{7, 1}}}},
    {"special", 880, {{{10, 2}}}, true, true},
};

constexpr CalFormat kTvxFormat{kTvxSections, -9, -20, -6};

constexpr std::array<double, 7> kLoadInductCorrection{1.3064,  1.2485,  1.00454, 0.99979,
                                                      0.99967, 0.99976, 1.007};
constexpr std::array<double, 6> kInitInductCorrection{0.8896, 0.8894, 0.99943, 0.99967, 0.99969, 0.99985};
constexpr std::array<double, 6> kInitInductConstants{0.34221, 0.34222, 0.34223, 0.34224, 0.31565, 0.28986};

template <std::size_t N>
void pairs(const std::vector<double>& v, std::size_t from, std::array<OffsetGain, N>& out) {
    // Stops at N pairs or when the section runs out; a lone trailing number is dropped. Example:
    // five numbers fill two pairs.
    for (std::size_t i = 0; i < N && from + 2 * i + 1 < v.size(); ++i)
        out[i] = {v[from + 2 * i], v[from + 2 * i + 1]};
}

template <std::size_t N> void singles(const std::vector<double>& v, std::array<double, N>& out) {
    for (std::size_t i = 0; i < N && i < v.size(); ++i)
        out[i] = v[i];
}

} // namespace

const CalFormat& tvxCalFormat() {
    return kTvxFormat;
}

// The code is stored inverted in five bits; example: code 3 gives ~3 & 31 = 28, shifted to 28 <<
// 12 = 0x1C000.
std::uint32_t vacCompensationBits(int code) {
    return (static_cast<std::uint32_t>(~code) & 31u) << 12;
}

void fillMeasureSections(const CalRecord& record, std::size_t vacRanges, DmmCalTable& t) {
    const auto& v = record.values;
    // A record with too few sections to reach inductors leaves the table as it was.
    if (v.size() <= CalInductors) return;
    pairs(v[CalVdc], 0, t.vdc);
    // vac is taken only when it holds exactly 1 + 3 × ranges numbers (16 for five ranges); any
    // other count leaves every vac field unchanged.
    if (v[CalVac].size() == 1 + 3 * vacRanges) {
        t.vacZero = v[CalVac][0];
        for (std::size_t i = 0; i < vacRanges && i < t.vac.size(); ++i) {
            t.vac[i] = {v[CalVac][1 + 3 * i], v[CalVac][2 + 3 * i]};
            // The third number of each range line is truncated toward zero to give the
            // compensation code.
            t.vacConfig[i] = vacCompensationBits(static_cast<int>(std::trunc(v[CalVac][3 + 3 * i])));
        }
    }
    pairs(v[CalIdc], 0, t.idc);
    pairs(v[CalIac], 0, t.iac);
    pairs(v[CalOhm2w], 0, t.ohm2w);
    pairs(v[CalOhm4w], 0, t.ohm4w);
    if (!v[CalCounter].empty()) t.counter = v[CalCounter][0];
    // Example: 0.13 in the file becomes 0.52.
    if (!v[CalTemp].empty()) t.temp = v[CalTemp][0] * 4.0;
    singles(v[CalCaps], t.caps);
    pairs(v[CalDac], 0, t.dac);
    pairs(v[CalPkToPk], 0, t.pktopk);
    // Both numbers are taken or neither.
    if (v[CalVdcSource].size() == 2) t.vdcSource = {v[CalVdcSource][0], v[CalVdcSource][1]};
    pairs(v[CalVacSource], 0, t.vacSource);
    singles(v[CalDciSource], t.dciSource);
}

void fillCalTable(const CalRecord& record, int dmmType, bool firstLoad, DmmCalTable& t) {
    const auto& v = record.values;
    // Only a record with all 17 sections fills anything.
    if (v.size() != SectionCount) return;
    singles(v[CalAd], t.ad);
    fillMeasureSections(record, 5, t);
    singles(v[CalInductors], t.inductors);
    // special needs exactly ten pairs; otherwise hasSpecial becomes false and the old pairs
    // remain.
    t.hasSpecial = v[CalSpecial].size() == 20;
    if (t.hasSpecial) pairs(v[CalSpecial], 0, t.special);

    // Needs a TVX880 on its first load with seven inductor numbers; only the first six went to
    // inductors, and the seventh plus 100 becomes the reference, e.g. 100.001 gives 200.001.
    if (dmmType == 880 && firstLoad && v[CalInductors].size() == 7) {
        t.inductCorrection = kLoadInductCorrection;
        t.inductReference = v[CalInductors][6] + 100.0;
    }
    // Set on every fill, whatever the record holds.
    t.fastGain = 1.0654;
    t.workPair = {0.0, 0.0};
}

void resetInductanceConstants(DmmCalTable& t) {
    // Only the first six of the seven correction factors are replaced; the seventh keeps its
    // loaded value.
    std::copy(kInitInductCorrection.begin(), kInitInductCorrection.end(), t.inductCorrection.begin());
    t.inductReference = 230.0;
    t.inductConstants = kInitInductConstants;
}

} // namespace tolcore
