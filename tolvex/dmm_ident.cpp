// Identification and PCI access exports: type, id, dates, versions, bus location, open/close.
#include "core/card.h"
#include "core/ident.h"
#include "dmm_record.h"
#include "tolvex/tolvex.h"
#include "tvx_codes.h"

namespace tvx {

namespace {

// Reported by DMMGetVer.
constexpr double kLibraryVersion = 1.32;

tolcore::Card* card(int nDmm) {
    // Null only when the slot has no record; the card need not be open or initialised.
    return recordAt(nDmm) ? tolcore::cardAt(nDmm) : nullptr;
}

} // namespace

} // namespace tvx

using namespace tvx;

extern "C" TOLVEX_API int DMMIsInitialized(int nDmm) {
    const DmmRecord* rec = recordAt(nDmm);
    // A slot without a record reads as not initialised.
    return rec ? rec->initialized : 0;
}

extern "C" TOLVEX_API int DMMGetType(int nDmm) {
    tolcore::Card* c = card(nDmm);
    // A card that was never opened keeps the template type, so it gates as a TVX860.
    return c ? tolcore::identType(nDmm, *c) : kErrUninitialized;
}

extern "C" TOLVEX_API int DMMGetID(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    return c ? tolcore::identId(*c) : kErrUninitialized;
}

extern "C" TOLVEX_API int DMMGetManDate(int nDmm, int* month, int* day, int* year) {
    const tolcore::Card* c = card(nDmm);
    if (!c) return kErrUninitialized;
    tolcore::identManDate(*c, month, day, year);
    return kOk;
}

extern "C" TOLVEX_API int DMMGetHwVer(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    return c ? tolcore::identHwVersion(*c) : kErrUninitialized;
}

extern "C" TOLVEX_API int DMMGetHwOption(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    // The same option byte that DMMSetFuncRange tests against 18 for group 92.
    return c ? static_cast<int>((c->hwWord >> 8) & 0xFF) : kErrUninitialized;
}

extern "C" TOLVEX_API int DMMGetGrdVer(int nDmm) {
    tolcore::Card* c = card(nDmm);
    return c ? tolcore::identGuardVersion(nDmm, *c) : kErrUninitialized;
}

// The slot is ignored and the result is always kOk.
extern "C" TOLVEX_API int DMMGetVer(int, double* version) {
    if (version) *version = kLibraryVersion;
    return kOk;
}

extern "C" TOLVEX_API int DMMGetBusInfo(int nDmm, int* bus, int* slot) {
    tolcore::Card* c = card(nDmm);
    if (!c) return kErrPciNotFound;
    // Opens the card when it is not yet open and leaves it open; an open failure is reported as
    // kErrPciNotFound.
    if (!tolcore::isCardOpen(nDmm) && tolcore::openCard(nDmm) != kOk) return kErrPciNotFound;
    if (bus) *bus = static_cast<int>(c->location.bus);
    if (slot) *slot = static_cast<int>(c->location.slot);
    return kOk;
}

extern "C" TOLVEX_API int DMMOpenPCI(int nDmm) {
    if (!recordAt(nDmm)) return kErrPciOpen;
    int r = tolcore::openCard(nDmm);
    // On failure bit 2 of the code is cleared; e.g. -1 becomes -5.
    return r == kOk ? kOk : (r & ~4);
}

extern "C" TOLVEX_API int DMMClosePCI(int nDmm) {
    // A released card has no session left.
    if (DmmRecord* rec = recordAt(nDmm)) {
        // The flag is cleared before the card is released; the export returns kOk even for a slot
        // without a record.
        rec->initialized = 0;
        tolcore::releaseCard(nDmm);
    }
    return kOk;
}
