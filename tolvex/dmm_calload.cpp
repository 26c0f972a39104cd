// Calibration records of a slot: loading from the file, DMMLoadCalFile, DMMGetCalDate and the
// store exports.
#include "dmm_calload.h"

#include "core/calio.h"
#include "core/calstore.h"
#include "core/card.h"
#include "core/config.h"
#include "core/eeprom.h"
#include "core/mcu.h"
#include "core/paths.h"
#include "dmm_record.h"
#include "dmm_steps.h"
#include "tolvex/tolvex.h"
#include "tvx_codes.h"

#include <cstring>
#include <sstream>

namespace tvx {

namespace {

// The card's EEPROM as the store operations see it: bank 1 of the MCU page buffer.
class CardStore final : public tolcore::CalStoreIo {
public:
    explicit CardStore(int nDmm) : n_(nDmm) {}
    // The page calls take only a page number, while the byte calls address offsets within the
    // kPageBank bank of the MCU buffer; the store operations in tolcore combine the two.
    int readPage(int page) override { return tolcore::mcuPageRead(n_, page); }
    int writePage(int page) override { return tolcore::mcuPageWrite(n_, page); }
    int readByte(int offset) override { return tolcore::mcuBufferRead(n_, tolcore::kPageBank, offset); }
    int writeByte(int offset, int value) override {
        return tolcore::mcuBufferWrite(n_, tolcore::kPageBank, offset, value);
    }

private:
    // Slot number passed unchanged to every MCU call; the object holds no other state, so a fresh
    // one per call is enough.
    int n_;
};

// Low 16 bits of cardWord, or -1 when the slot has no card; e.g. cardWord 0x12345678 gives 0x5678
// (22136).
long cardId(int nDmm) {
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    return card ? static_cast<long>(card->cardWord & 0xFFFF) : -1;
}

// 0 stands for no card, so type checks against 860 or 880 fail for an empty slot.
int cardType(int nDmm) {
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    return card ? card->dmmType : 0;
}

// The store exports need an open card; they are also used before the slot is initialised.
int openGuard(int nDmm) {
    // Needs a record for the slot and an open card, but not the initialized flag, so the store
    // exports work before DMMInit has loaded anything.
    return recordAt(nDmm) && tolcore::isCardOpen(nDmm) ? kOk : kErrUninitialized;
}

} // namespace

int loadCalRecord(int nDmm, const std::string& localPath, bool* missing) {
    std::string file;
    const tolcore::CalRead read = tolcore::readCalFile(localPath, file);
    // Set before any failure return, so on success it is false and the caller can tell a missing
    // file from an unreadable one.
    if (missing) *missing = read == tolcore::CalRead::Missing;
    // Both a missing and an unreadable file give the same code; only `missing` distinguishes them.
    if (read != tolcore::CalRead::Ok) return kErrCalFileOpen2;
    std::istringstream in(file);
    tolcore::CalRecord record;
    const int type = cardType(nDmm);
    // Parsed against this card's id and type; a nonzero result returns before the table or calDate
    // are touched, which is why a failed load changes nothing.
    int r = tolcore::parseCalRecord(in, tolcore::tvxCalFormat(), cardId(nDmm), type, record);
    if (r != 0) return r;
    DmmRecord& rec = *recordAt(nDmm);
    // The third argument is true only on the first load, while the slot is not yet initialised.
    tolcore::fillCalTable(record, type, !rec.initialized, *tolcore::calTableOf(nDmm));
    // strncpy copies at most size-1 characters and does not terminate a truncated copy, so the
    // next line adds the terminator; a longer date is cut.
    std::strncpy(rec.calDate, record.calDate.c_str(), sizeof rec.calDate - 1);
    rec.calDate[sizeof rec.calDate - 1] = '\0';
    // Marked initialised before reapplyFuncRange so the selected function-range is re-applied with
    // the new constants.
    rec.initialized = 1;
    reapplyFuncRange(nDmm);
    return kOk;
}

int storeToFile(int nDmm, const std::string& localPath, int mode) {
    CardStore store(nDmm);
    return tolcore::storeToFile(store, localPath, mode);
}

int writeDefaultRecord(int nDmm) {
    CardStore store(nDmm);
    // The default text is built from the card's id and type and written over kStorePages pages.
    return tolcore::writeStoreText(store, tolcore::defaultRecordText(cardId(nDmm), cardType(nDmm)),
                                   tolcore::kStorePages, kOk);
}

} // namespace tvx

using namespace tvx;

extern "C" TOLVEX_API int DMMLoadCalFile(int nDmm, const char* calFilePath) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (int r = loadCalRecord(nDmm, tolcore::mapCalPath(calFilePath)); r != kOk) return r;
    // The record is loaded; a failed fast-aperture calibration (123) does not undo that, as in
    // DMMInit. A link failure does: the card no longer answers.
    const int cal = selfCalibrate(nDmm, 2);
    // Only a negative (link) result is passed on; a positive status such as 123 still reports kOk.
    return cal < 0 ? cal : kOk;
}

extern "C" TOLVEX_API int DMMGetCalDate(int nDmm, char* text) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    const DmmRecord& rec = *recordAt(nDmm);
    // Copies the terminator too, so the caller's buffer needs strlen+1 bytes; a null `text` just
    // returns the length, which lets a caller size the buffer.
    if (text) std::memcpy(text, rec.calDate, std::strlen(rec.calDate) + 1);
    // Length without the terminator.
    return static_cast<int>(std::strlen(rec.calDate));
}

extern "C" TOLVEX_API int WrCalStoreToFile(int nDmm, const char* path, char mode) {
    if (int g = openGuard(nDmm); g != kOk) return g;
    // The char mode is passed on as an int; DMMInit uses 'a' to append and 'w' to create.
    return storeToFile(nDmm, tolcore::mapCalPath(path), mode);
}

extern "C" TOLVEX_API int WrCalFileToStore(int nDmm, const char* path) {
    if (int g = openGuard(nDmm); g != kOk) return g;
    CardStore store(nDmm);
    // The card's id goes to fileToStore along with the mapped path.
    return tolcore::fileToStore(store, tolcore::mapCalPath(path), cardId(nDmm));
}

extern "C" TOLVEX_API int EraseCalStore(int nDmm) {
    if (int g = openGuard(nDmm); g != kOk) return g;
    CardStore store(nDmm);
    return tolcore::eraseStore(store);
}
