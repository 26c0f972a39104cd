// The record layout of the TPXNN cards and the table it fills (no card needed: the fuzz target
// builds on this file alone).
#include "tpx_calfile.h"

#include "tpx_codes.h"

namespace tpx {

namespace {

enum Section {
    Ad,
    Vdc,
    Vac,
    Idc,
    Iac,
    Ohm2w,
    Ohm4w,
    Counter,
    Temp,
    Caps,
    Dac,
    PkToPk,
    VdcSource,
    VacSource,
    DciSource,
    Inductors,
    SectionCount
};

// Above the TPX810 the record goes on with the counter, temperature and capacitance sections; the
// sources and inductors are the TPX830's. No section may be preceded by a comment.
constexpr int kAbove810 = 811;
constexpr tolcore::CalFileSection kTpxSections[SectionCount] = {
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
    {"inductors", 830, {{{6, 1}, {1, 1}}}, false},
};

constexpr tolcore::CalFormat kTpxFormat{kTpxSections, kErrNoCalRecord, kErrCalType, kErrBadCalRecord};

template <std::size_t N> void pairs(const std::vector<double>& v, std::array<tolcore::OffsetGain, N>& out) {
    for (std::size_t i = 0; i + 1 < v.size() && i / 2 < N; i += 2)
        out[i / 2] = {v[i], v[i + 1]};
}

template <std::size_t N> void singles(const std::vector<double>& v, std::array<double, N>& out) {
    for (std::size_t i = 0; i < v.size() && i < N; ++i)
        out[i] = v[i];
}

} // namespace

const tolcore::CalFormat& tpxCalFormat() {
    return kTpxFormat;
}

void fillTpxCalTable(const tolcore::CalRecord& record, tolcore::DmmCalTable& t) {
    const auto& v = record.values;
    if (v[Ad].size() == 2) t.ad = {v[Ad][0] * 1e-6, v[Ad][1] * 1e-6, 0.0};
    pairs(v[Vdc], t.vdc);
    if (v[Vac].size() == 13) {
        t.vacZero = v[Vac][0];
        for (std::size_t i = 0; i < 4; ++i) {
            t.vac[i] = {v[Vac][1 + 3 * i], v[Vac][2 + 3 * i]};
            t.vacConfig[i] = tolcore::vacCompensationBits(static_cast<int>(v[Vac][3 + 3 * i]));
        }
    }
    pairs(v[Idc], t.idc);
    pairs(v[Iac], t.iac);
    pairs(v[Ohm2w], t.ohm2w);
    pairs(v[Ohm4w], t.ohm4w);
    if (!v[Counter].empty()) t.counter = v[Counter][0];
    if (!v[Temp].empty()) t.temp = v[Temp][0] * 4.0;
    singles(v[Caps], t.caps);
    pairs(v[Dac], t.dac);
    pairs(v[PkToPk], t.pktopk);
    if (v[VdcSource].size() == 2) t.vdcSource = {v[VdcSource][0], v[VdcSource][1]};
    if (v[VacSource].size() == 2) t.vacSource[0] = {v[VacSource][0], v[VacSource][1]};
    singles(v[DciSource], t.dciSource);
    singles(v[Inductors], t.inductors);
    if (v[Inductors].size() == 7) t.inductReference = v[Inductors][6] + 100.0;
}

} // namespace tpx
