// Identification: type, id, dates and versions. DMMGetType, DMMGetID, DMMGetManDate and
// DMMGetHwVer answer without a session; the others need one.
#include "core/card.h"
#include "core/mcu.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_record.h"

#include <cmath>
#include <qvclock/clock.h>

namespace tpx {

namespace {

constexpr double kLibraryVersion = 2.0;
constexpr int kUnknownGuardVersion = 255;
constexpr int kNoCardId = -26; // "Can't read DMM ID"
constexpr double kLongestDelay = 60.0;

tolcore::Card* card(int nDmm) {
    return recordAt(nDmm) ? tolcore::cardAt(nDmm) : nullptr;
}

} // namespace

} // namespace tpx

using namespace tpx;

extern "C" TOLPIX_API int DMMGetType(int nDmm) {
    tolcore::Card* c = card(nDmm);
    if (!c) return kNoCardId;
    if (tolcore::isCardOpen(nDmm)) c->dmmType = tolcore::typeFromSubsystem(c->subsystem);
    return c->dmmType;
}

extern "C" TOLPIX_API int DMMGetID(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    return c ? static_cast<int>(c->cardWord & 0xFFFF) : kNoCardId;
}

extern "C" TOLPIX_API int DMMGetManDate(int nDmm, int* month, int* day, int* year) {
    const tolcore::Card* c = card(nDmm);
    if (!c) return kNoCardId;
    const unsigned date = c->cardWord >> 16;
    const int y = static_cast<int>((date >> 9) & 0x7F);
    if (day) *day = static_cast<int>(date & 0x1F) + 1;
    if (month) *month = static_cast<int>((date >> 5) & 0xF);
    if (year) *year = y == 99 ? 1999 : 2000 + y;
    return kOk;
}

extern "C" TOLPIX_API int DMMGetHwVer(int nDmm) {
    const tolcore::Card* c = card(nDmm);
    return c ? static_cast<int>(c->hwWord & 0xF) : kNoCardId;
}

extern "C" TOLPIX_API int DMMGetGrdVer(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::Card* c = card(nDmm);
    if (c->guardVersion != 0) return c->guardVersion;
    const int v = tolcore::mcuVersion(nDmm);
    if (v < 0) return kUnknownGuardVersion;
    c->guardVersion = v;
    return v;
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
