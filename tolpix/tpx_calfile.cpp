#include "tpx_calfile.h"

#include "core/card.h"
#include "core/config.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_record.h"

#include <cstring>
#include <fstream>

namespace tpx {

namespace {

long cardId(int nDmm) {
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    return card ? static_cast<long>(card->cardWord & 0xFFFF) : -1;
}

} // namespace

int loadCalRecord(int nDmm, const std::string& localPath) {
    std::ifstream in(localPath, std::ios::binary);
    if (!in) return kErrCalFileOpen;
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    tolcore::CalRecord record;
    const int r = tolcore::parseCalRecord(in, tpxCalFormat(), cardId(nDmm), card ? card->dmmType : 0, record);
    if (r != 0) return r;
    // A fresh table, so nothing of another card's or an older record stays behind.
    tolcore::DmmCalTable table;
    fillTpxCalTable(record, table);
    *tolcore::calTableOf(nDmm) = table;
    DmmRecord& rec = *recordAt(nDmm);
    std::strncpy(rec.calDate, record.calDate.c_str(), sizeof rec.calDate - 1);
    rec.calDate[sizeof rec.calDate - 1] = '\0';
    const int applied = selectRange(nDmm, tolcore::measureState(nDmm).funcRange);
    return applied < 0 ? applied : kOk;
}

} // namespace tpx
