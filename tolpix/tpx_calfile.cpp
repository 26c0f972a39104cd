#include "tpx_calfile.h"

#include "core/calio.h"
#include "core/card.h"
#include "core/config.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_record.h"

#include <cstring>
#include <sstream>

namespace tpx {

namespace {

long cardId(int nDmm) {
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    return card ? static_cast<long>(card->cardWord & 0xFFFF) : -1;
}

} // namespace

int loadCalRecord(int nDmm, const std::string& localPath) {
    // Read whole first: a directory or a failing disk in the file's place is a file that does not
    // open, never a stream that breaks off in the middle of the parse.
    std::string file;
    if (tolcore::readCalFile(localPath, file) != tolcore::CalRead::Ok) return kErrCalFileOpen;
    std::istringstream in(file);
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
