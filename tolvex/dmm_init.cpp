// Session start and end: DMMInit, DMMQuickInit, DMMTerminate.
#include "core/calfile.h"
#include "core/card.h"
#include "core/config.h"
#include "core/msgbox.h"
#include "core/paths.h"
#include "core/session_start.h"
#include "core/startup.h"
#include "dmm_calload.h"
#include "dmm_record.h"
#include "dmm_steps.h"
#include "tolvex/tolvex.h"
#include "tvx_codes.h"

#include <string>

namespace tvx {

namespace {

using tolcore::BoxInformation;
using tolcore::BoxStop;
using tolcore::showMessageBox;

// Operators who must keep using a card past its calibration put this file in place to silence
// the expiry box (the status 111 stays).
constexpr const char* kExpiryMarkerFile = "C:\\VXCASUP.DAT";

constexpr const char* kNoStoreRecordText =
    "No Cal record found. Creating Default record.\nThe DMM is Uncalibrated.";
constexpr const char* kAppend20sText = "Appending on-board Cal Data to File.\nThis may take 20 seconds... !";
// The file exists but holds no record of this card: append the card's record, and when the card
// holds none either, give it the default record first.
int appendStoreRecord(int nDmm, const std::string& path) {
    showMessageBox(BoxInformation, "Extracting and saving Cal Record",
                   "Appending on-board Cal Data to File.\nThis may take 30 seconds... !");
    int r = storeToFile(nDmm, path, 'a');
    if (r != kErrNoStoreRecord) return r;
    showMessageBox(BoxStop, "UNCALIBRATED / UNFORMATTED DATA", kNoStoreRecordText);
    if (int w = writeDefaultRecord(nDmm); w != kOk) return w;
    showMessageBox(BoxInformation, "APPENDING A DEFAULT Cal Record to file.", kAppend20sText);
    return storeToFile(nDmm, path, 'a');
}

// There is no file: create it from the card's record (the default record when the card has none).
int createFromStore(int nDmm, const std::string& path) {
    showMessageBox(BoxInformation, "Unpacking & Saving Cal Record",
                   "Creating Cal File.\nThis may take about 30 seconds... !");
    int r = storeToFile(nDmm, path, 'w');
    if (r != kErrNoStoreRecord) return r;
    showMessageBox(BoxStop, "UNCALIBRATED - SET DEFAULT CAL FACTORS", kNoStoreRecordText);
    if (int w = writeDefaultRecord(nDmm); w != kOk) return w;
    showMessageBox(BoxInformation, "WRITING A DEFAULT Cal Record to file.", kAppend20sText);
    return storeToFile(nDmm, path, 'w');
}

// Loads the card's record, first completing the file from the card's store where needed.
int loadWithRecovery(int nDmm, const std::string& path) {
    bool missing = false;
    int r = loadCalRecord(nDmm, path, &missing);
    if (r == kErrNoCalRecord) {
        r = appendStoreRecord(nDmm, path);
    } else if (r == kErrCalFileOpen2 && missing) {
        r = createFromStore(nDmm, path);
    } else {
        return r;
    }
    if (r != kOk) return r;
    return loadCalRecord(nDmm, path);
}

// The same for the quick start: one box for both cases, no default record.
int quickLoad(int nDmm, const std::string& path) {
    bool missing = false;
    int r = loadCalRecord(nDmm, path, &missing);
    if (r != kErrNoCalRecord && !(r == kErrCalFileOpen2 && missing)) return r;
    showMessageBox(BoxInformation, "DMM Formating Cal Record",
                   "Formating Cal record.\nThis may take a minute... !");
    r = storeToFile(nDmm, path, r == kErrNoCalRecord ? 'a' : 'w');
    if (r != kOk) return r;
    return loadCalRecord(nDmm, path);
}

bool calibrationExpired(int nDmm) {
    return tolcore::calExpiredToday(recordAt(nDmm)->calDate);
}

// Four beeps and, unless silenced by the year mark or the marker file, the stop box.
void warnExpired(int nDmm, const char* title) {
    tolcore::warnCalExpired(title, !tolcore::calYearMarked(recordAt(nDmm)->calDate) &&
                                       !tolcore::calFileExists(kExpiryMarkerFile));
}

void resetFixedConstants(int nDmm) {
    recomputeColdJunction(nDmm);
    tolcore::resetInductanceConstants(*tolcore::calTableOf(nDmm));
}

// The self-test reading on the internal input must stay small; a larger one means the input
// protection or the A/D is broken, and the card is given up.
constexpr double kSelfTestLimit = 100.0;

} // namespace

} // namespace tvx

using namespace tvx;

extern "C" TOLVEX_API int DMMInit(int nDmm, const char* calFilePath) {
    DmmRecord* rec = recordAt(nDmm);
    if (!rec) return kErrPciOpen;
    if (rec->initialized) return kInUse;
    if (int r = tolcore::openSessionCard(nDmm, shutdownAtUnload); r != kOk) return r;
    if (int r = tolcore::startupSequence(nDmm); r != kOk) return r;

    const std::string path = tolcore::mapCalPath(calFilePath);
    if (int r = loadWithRecovery(nDmm, path); r != kOk) return r;
    resetFixedConstants(nDmm);

    int pending = kOk;
    if (calibrationExpired(nDmm)) {
        warnExpired(nDmm, "DMM IS UNCALIBRATED");
        pending = kCalExpired;
    }

    resetFixedConstants(nDmm);
    int cal = selfCalibrate(nDmm, 2);
    int aperture = setInitAperture(nDmm, 9);

    const tolcore::Card* card = tolcore::cardAt(nDmm);
    double reading = 0.0;
    if (card->dmmType >= 860 && (card->hwWord & 0xF) >= 4 && selfTestReading(nDmm, &reading) &&
        reading > kSelfTestLimit) {
        rec->initialized = 0;
        tolcore::releaseCard(nDmm);
        return kErrHardware;
    }
    // A card whose zero values or aperture could not be set measures nothing; the card stays open
    // and a later DMMInit starts it again.
    if (cal < 0 || aperture != kOk) {
        rec->initialized = 0;
        return cal < 0 ? cal : aperture;
    }
    return pending;
}

extern "C" TOLVEX_API int DMMQuickInit(int nDmm, const char* calFilePath) {
    DmmRecord* rec = recordAt(nDmm);
    if (!rec) return kErrPciOpen;
    if (rec->initialized) return kInUse;
    if (int r = tolcore::openSessionCard(nDmm, shutdownAtUnload); r != kOk) return r;
    if (tolcore::typeFromSubsystem(tolcore::cardAt(nDmm)->subsystem) < 860) return kNotAvailable;
    if (int r = tolcore::quickStartup(nDmm); r != kOk) return r;

    rec->initialized = 1;
    if (int r = quickLoad(nDmm, tolcore::mapCalPath(calFilePath)); r != kOk) {
        // A slot without a loaded record must not pass for a working one.
        rec->initialized = 0;
        return r;
    }
    resetFixedConstants(nDmm);
    if (calibrationExpired(nDmm)) {
        warnExpired(nDmm, "DMM CALIBRATION ERROR !");
        return kCalExpired;
    }
    return kOk;
}

extern "C" TOLVEX_API int DMMTerminate(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    shutdownSlot(nDmm);
    return 1;
}
