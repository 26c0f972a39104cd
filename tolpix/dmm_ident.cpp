// Identification: type, id, dates and versions. DMMGetType, DMMGetID, DMMGetManDate and
// DMMGetHwVer answer without a session; the others need one.
#include "core/card.h"
#include "core/ident.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_record.h"

#include <cmath>
#include <qvclock/clock.h>

namespace tpx {

namespace {

constexpr double kLibraryVersion = 2.0;
constexpr int kNoCardId = -26; // "Can't read DMM ID"
constexpr double kLongestDelay = 60.0;

// The card of a slot whose card has been opened: before that its identification words hold the
// template's values, which would pass for a TPX810 with id 0, so such a slot answers as one with
// no card.
tolcore::Card* card(int nDmm) {
    tolcore::Card* c = recordAt(nDmm) ? tolcore::cardAt(nDmm) : nullptr;
    return c && c->identified ? c : nullptr;
}

} // namespace

} // namespace tpx

using namespace tpx;

extern "C" TOLPIX_API int DMMGetType(int nDmm) {
    tolcore::Card* c = card(nDmm);
    return c ? tolcore::identType(nDmm, *c) : kNoCardId;
}

extern "C" TOLPIX_API int DMMGetID(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    return c ? tolcore::identId(*c) : kNoCardId;
}

extern "C" TOLPIX_API int DMMGetManDate(int nDmm, int* month, int* day, int* year) {
    const tolcore::Card* c = card(nDmm);
    if (!c) return kNoCardId;
    tolcore::identManDate(*c, month, day, year);
    return kOk;
}

extern "C" TOLPIX_API int DMMGetHwVer(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    return c ? tolcore::identHwVersion(*c) : kNoCardId;
}

extern "C" TOLPIX_API int DMMGetGrdVer(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::Card* c = card(nDmm);
    return tolcore::identGuardVersion(nDmm, *c);
}

extern "C" TOLPIX_API int DMMGetVer(int nDmm, double* version) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!version) return kErrParameter;
    *version = kLibraryVersion;
    return kOk;
}

extern "C" TOLPIX_API int DMMIsInitialized(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return 1;
}

extern "C" TOLPIX_API int DMMDelay(int nDmm, double seconds) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!(seconds >= 0.0 && seconds <= kLongestDelay)) return kErrParameter;
    qvclock::Delay(seconds);
    return kOk;
}
