// Status codes of tolpix: 0 success, negative for every failure and refusal (texts: dmm_errstring).
#pragma once

namespace tpx {

enum Status : int {
    kOk = 0,
    kErrCalFileOpen = -1,
    kErrOverrange = -3,
    kErrOperation = -4,
    kErrRate = -5,
    kErrFuncCode = -6,
    kErrRangeCode = -9,
    kErrUninitialized = -10,
    kErrScratch = -11, // "Fail W/R to Comm. Controller"
    kErrCounterRanging = -12,
    kErrSampleCount = -13, // "Trigger sample count"
    kErrDisarm = -14,      // "Trigg. Disarm Err."
    kErrBadCalRecord = -16,
    kErrInUse = -17,
    kErrHwInit = -18,
    kErrQuickCheck = -21, // "H/W access, I/O ?": command 0x03 not answered by two zeros
    kErrNoCalRecord = -22,
    kErrWrongFunction = -23,
    kErrTrigger = -27,
    kErrSampling = -28, // "Wrong Samp. Param."
    kErrParameter = -29,
    kErrCommunication = -30,
    kErrInactive = -31, // "Function inactive": no acquisition pending
    kErrTimeout = -33,
    kErrGuardCrossing = -34,
    kErrController = -35,
    kErrOverrun = -36,
    kErrFrame = -37,
    kErrFifo = -38,
    kErrComm = -39,         // parity
    kErrOverRangePos = -40, // "Over-Range"
    kErrOverRangeNeg = -41, // "Under-Range"
    kErrCalType = -42,
    kErrMicrocode = -44,
    kErrNeedsCal = -45,
    kErrPciOpen = -46, // no such card
    kErrTempLow = -47,
    kErrTempHigh = -48,
    kErrThermocouple = -49,
    kErrPciItems = -50, // open/claim failed
};

} // namespace tpx
