// Session start and end: DMMInit, DMMTerminate, DMMLoadCalFile, DMMGetCalDate.
#include "core/card.h"
#include "core/config.h"
#include "core/further_temperature.h"
#include "core/msgbox.h"
#include "core/paths.h"
#include "core/session_start.h"
#include "core/startup.h"
#include "tolpix/tolpix.h"
#include "tpx_calfile.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_record.h"

#include <cstring>

namespace tpx {

namespace {

// The start-up reports a wrong loop-back echo by the byte that came back, a positive number that
// a caller would take for success; here the UART failed its read/write check.
int startCard(int nDmm) {
    const int r = tolcore::startupSequence(nDmm);
    return r > 0 ? kErrScratch : r;
}

} // namespace

} // namespace tpx

using namespace tpx;

extern "C" TOLPIX_API int DMMInit(int nDmm, const char* calFilePath) {
    DmmRecord* rec = recordAt(nDmm);
    if (!rec) return kErrPciOpen;
    if (rec->initialized) return kErrInUse;
    if (!calFilePath) return kErrCalFileOpen;
    if (int r = tolcore::openSessionCard(nDmm, shutdownAtUnload); r != kOk) return r;
    resetSlotState(nDmm);
    if (int r = startCard(nDmm); r != kOk) return r;
    if (int r = programRate(nDmm); r != kOk) return r;

    // The slot counts as in use from here on, also when its record does not load: the caller
    // terminates it before trying again.
    rec->initialized = 1;
    if (int r = loadCalRecord(nDmm, tolcore::mapCalPath(calFilePath)); r != kOk) return r;

    if (tolcore::calExpiredToday(rec->calDate)) {
        tolcore::warnCalExpired("DMM CALIBRATION ERROR !", true);
        return kErrNeedsCal;
    }
    // The thermocouple input adds the cold junction's EMF of the slot's letter and temperature.
    tolcore::tempColdJunction(nDmm, rec->tcType, rec->cjTemp);
    return kOk;
}

extern "C" TOLPIX_API int DMMTerminate(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    shutdownSlot(nDmm);
    return 1;
}

extern "C" TOLPIX_API int DMMLoadCalFile(int nDmm, const char* calFilePath) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!calFilePath) return kErrCalFileOpen;
    return loadCalRecord(nDmm, tolcore::mapCalPath(calFilePath));
}

extern "C" TOLPIX_API int DMMGetCalDate(int nDmm, char* text) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!text) return kErrParameter;
    const DmmRecord& rec = *recordAt(nDmm);
    std::memcpy(text, rec.calDate, std::strlen(rec.calDate) + 1);
    return static_cast<int>(std::strlen(rec.calDate));
}

extern "C" TOLPIX_API void TpxSetMessageBoxHook(TpxMessageBoxHook hook) {
    tolcore::setMessageBoxHook(hook);
}
