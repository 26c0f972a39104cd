// Status codes of tolvex: 0 success, negative for link, hardware and calibration failures, 101..123
// for refused requests. (Texts: the error table of the session layer.)
#pragma once

namespace tvx {

enum Status : int {
    kOk = 0,
    kErrCalFileOpen = -1,
    kErrFastChannel = -2, // "Fail High Speed Comm. Channel"
    kErrUninitialized = -3,
    kErrReadWrite = -4, // scratch register test
    kErrPciNotFound = -5,
    kErrBadCalRecord = -6,
    kErrAD = -7,
    kErrIO = -8, // quick start-up check refused
    kErrNoCalRecord = -9,
    kErrReadId = -10,
    kErrTrigger = -11,
    kErrMcuComm = -12, // leaving fast mode not acknowledged
    kErrTimeout = -13,
    kErrGuardCrossing = -14,
    kErrMcu = -15,
    kErrOverrun = -16,
    kErrFrame = -17,
    kErrFifo = -18,
    kErrParity = -19,
    kErrCalType = -20,
    kErrMicrocode = -21,
    kErrPciOpen = -22,  // no such card
    kErrPciItems = -23, // open/claim failed
    kErrHardware = -24,
    kErrFastGuard = -25,
    kErrNoStoreRecord = -26,
    kErrCalFileCreate = -27,
    kErrCalFileOpen2 = -28,
    kErrLocalCalRecord = -29,
    kApertureTooHigh = 101,
    kInvalidFunc = 102,
    kInvalidRange = 103,
    kCounterRanging = 104,
    kInUse = 105,
    kCapsActive = 106,
    kWrongFunction = 107,
    kWrongAperture = 108,
    kWrongSampling = 109,
    kParamError = 110,
    kCalExpired = 111,
    kTempLow = 112,
    kTempHigh = 113,
    kWrongThermocouple = 114,
    kInterrupted = 115,
    kOverRangePos = 116,
    kOverRangeNeg = 117,
    kBusy = 118,
    kNotAvailable = 119,
    kTerminalsNotOpen = 120,
    kReadInterval = 121,
    kOpenCalFailed = 122,
    kFastApertureCal = 123,
    kSettingRefused = 241, // companion setting refused by the MCU ('Z', 'o', 'k', 'n', 'G')
};

} // namespace tvx
