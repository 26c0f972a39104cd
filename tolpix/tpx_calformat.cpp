// The record layout of the TPXNN cards and the table it fills (no card needed: the fuzz target
// builds on this file alone).
#include "tpx_calfile.h"

#include "tpx_codes.h"

namespace tpx {

namespace {

// Above the TPX810 the record goes on with the counter, temperature and capacitance sections; the
// sources and inductors are the TPX830's. No section may be preceded by a comment.
constexpr int kAbove810 = 811;
constexpr tolcore::CalFileSection kTpxSections[tolcore::CalSpecial] = {
    {"ad", 0, {{{1, 2}}}, false},
    {"vdc", 0, {{{4, 2}}}, false},
    {"vac", 0, {{{1, 1}, {4, 3}}}, false},
    {"idc", 0, {{{4, 2}}}, false},
    {"iac", 0, {{{4, 2}}}, false},
    {"2w-ohm", 0, {{{8, 2}}}, false},
    {"4w-ohm", 0, {{{5, 2}}}, false},
    {"counter", kAbove810, {{{1, 1}}}, false},
    {"temp", kAbove810, {{{1, 1}}}, false},
    {"caps", kAbove810, {{{7, 1}}}, false},
    {"dac", kAbove810, {{{2, 2}}}, false},
    {"pktopk", kAbove810, {{{4, 2}}}, false},
    {"vdc_source", kAbove810, {{{1, 2}}}, false},
    {"vac_source", 830, {{{1, 2}}}, false},
    {"dci_source", 830, {{{6, 1}}}, false},
    {"inductors", 830, {{{6, 2}, {1, 1}}}, false},
};

constexpr tolcore::CalFormat kTpxFormat{kTpxSections, kErrNoCalRecord, kErrCalType, kErrBadCalRecord};

} // namespace

const tolcore::CalFormat& tpxCalFormat() {
    return kTpxFormat;
}

void fillTpxCalTable(const tolcore::CalRecord& record, tolcore::DmmCalTable& t) {
    const auto& v = record.values;
    if (v.size() <= tolcore::CalInductors) return;
    if (v[tolcore::CalAd].size() == 2) t.ad = {v[tolcore::CalAd][0] * 1e-6, v[tolcore::CalAd][1] * 1e-6, 0.0};
    tolcore::fillMeasureSections(record, 4, t);
    // Six offset-gain pairs of the inductance ranges, then the reference constant.
    const auto& inductors = v[tolcore::CalInductors];
    if (inductors.size() == 2 * t.inductorPairs.size() + 1) {
        for (std::size_t i = 0; i < t.inductorPairs.size(); ++i)
            t.inductorPairs[i] = {inductors[2 * i], inductors[2 * i + 1]};
        t.inductReference = inductors.back() + 100.0;
    }
}

} // namespace tpx
