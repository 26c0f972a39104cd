// The ordinal interface: programs written for the card import the exports by number, and these
// numbers never change.
#include "tolvex/tolvex.h"
#include "tolvex/tolvex_further.h"
#include "tolvex/tolvex_measure.h"

#include <algorithm>
#include <array>

namespace {

// F is deduced from each export, and reinterpret_cast turns any function pointer into the common
// TvxProc; calling through TvxProc without casting back to the export's own type is undefined,
// which is why callers must cast proc first.
template <class F> TvxProc proc(F* f) {
    return reinterpret_cast<TvxProc>(f);
}

const std::array kOrdinals{
    TvxOrdinalEntry{1, "DMMInit", proc(DMMInit)},
    TvxOrdinalEntry{2, "DMMSetAperture", proc(DMMSetAperture)},
    TvxOrdinalEntry{3, "DMMGetAperture", proc(DMMGetAperture)},
    TvxOrdinalEntry{8, "DMMSetFuncRange", proc(DMMSetFuncRange)},
    TvxOrdinalEntry{10, "DMMRead", proc(DMMRead)},
    TvxOrdinalEntry{13, "DMMSetAutoRange", proc(DMMSetAutoRange)},
    TvxOrdinalEntry{15, "DMMErrString", proc(DMMErrString)},
    TvxOrdinalEntry{18, "DMMReadPeriod", proc(DMMReadPeriod)},
    TvxOrdinalEntry{19, "DMMPeriodStr", proc(DMMPeriodStr)},
    TvxOrdinalEntry{20, "DMMReadFrequency", proc(DMMReadFrequency)},
    TvxOrdinalEntry{21, "DMMFrequencyStr", proc(DMMFrequencyStr)},
    TvxOrdinalEntry{22, "DMMTrigger", proc(DMMTrigger)},
    TvxOrdinalEntry{23, "DMMArmTrigger", proc(DMMArmTrigger)},
    TvxOrdinalEntry{24, "DMMArmAnalogTrigger", proc(DMMArmAnalogTrigger)},
    TvxOrdinalEntry{25, "DMMReady", proc(DMMReady)},
    TvxOrdinalEntry{26, "DMMReadBuffer", proc(DMMReadBuffer)},
    TvxOrdinalEntry{27, "DMMReadBufferStr", proc(DMMReadBufferStr)},
    TvxOrdinalEntry{28, "DMMDisArmTrigger", proc(DMMDisArmTrigger)},
    TvxOrdinalEntry{31, "DMMGetMinStr", proc(DMMGetMinStr)},
    TvxOrdinalEntry{33, "DMMGetMaxStr", proc(DMMGetMaxStr)},
    TvxOrdinalEntry{34, "DMMGetDeviation", proc(DMMGetDeviation)},
    TvxOrdinalEntry{35, "DMMGetDeviatStr", proc(DMMGetDeviatStr)},
    TvxOrdinalEntry{36, "DMMGetdB", proc(DMMGetdB)},
    TvxOrdinalEntry{37, "DMMGetdBStr", proc(DMMGetdBStr)},
    TvxOrdinalEntry{41, "DMMReadWidth", proc(DMMReadWidth)},
    TvxOrdinalEntry{42, "DMMWidthStr", proc(DMMWidthStr)},
    TvxOrdinalEntry{43, "DMMReadDutyCycle", proc(DMMReadDutyCycle)},
    TvxOrdinalEntry{44, "DMMDutyCycleStr", proc(DMMDutyCycleStr)},
    TvxOrdinalEntry{45, "DMMReadPeakToPeak", proc(DMMReadPeakToPeak)},
    TvxOrdinalEntry{46, "DMMReadCrestFactor", proc(DMMReadCrestFactor)},
    TvxOrdinalEntry{47, "DMMReadMedian", proc(DMMReadMedian)},
    TvxOrdinalEntry{48, "DMMStartTotalizer", proc(DMMStartTotalizer)},
    TvxOrdinalEntry{49, "DMMStopTotalizer", proc(DMMStopTotalizer)},
    TvxOrdinalEntry{50, "DMMReadTotalizer", proc(DMMReadTotalizer)},
    TvxOrdinalEntry{51, "DMMSetInductFreq", proc(DMMSetInductFreq)},
    TvxOrdinalEntry{52, "DMMReadInductorQ", proc(DMMReadInductorQ)},
    TvxOrdinalEntry{53, "DMMGetSourceFreq", proc(DMMGetSourceFreq)},
    TvxOrdinalEntry{54, "DMMSetSourceMode", proc(DMMSetSourceMode)},
    TvxOrdinalEntry{55, "DMMSetDCVSource", proc(DMMSetDCVSource)},
    TvxOrdinalEntry{56, "DMMSetACVSource", proc(DMMSetACVSource)},
    TvxOrdinalEntry{57, "DMMSetDCISource", proc(DMMSetDCISource)},
    TvxOrdinalEntry{58, "DMMSetCompThreshold", proc(DMMSetCompThreshold)},
    TvxOrdinalEntry{59, "DMMSetTrimDAC", proc(DMMSetTrimDAC)},
    TvxOrdinalEntry{60, "DMMDisableTrimDAC", proc(DMMDisableTrimDAC)},
    TvxOrdinalEntry{62, "DMMOpenTerminalCal", proc(DMMOpenTerminalCal)},
    TvxOrdinalEntry{64, "DMMSetRTD", proc(DMMSetRTD)},
    TvxOrdinalEntry{65, "DMMSetTempUnits", proc(DMMSetTempUnits)},
    TvxOrdinalEntry{66, "DMMGetType", proc(DMMGetType)},
    TvxOrdinalEntry{67, "DMMGetID", proc(DMMGetID)},
    TvxOrdinalEntry{69, "DMMGetVer", proc(DMMGetVer)},
    TvxOrdinalEntry{72, "DMMTerminate", proc(DMMTerminate)},
    TvxOrdinalEntry{75, "DMMSetTrigRead", proc(DMMSetTrigRead)},
    TvxOrdinalEntry{76, "DMMReadMeasurement", proc(DMMReadMeasurement)},
    TvxOrdinalEntry{77, "DMMSetBuffTrigRead", proc(DMMSetBuffTrigRead)},
    TvxOrdinalEntry{78, "DMMBurstRead", proc(DMMBurstRead)},
    TvxOrdinalEntry{79, "DMMBurstBuffRead", proc(DMMBurstBuffRead)},
    TvxOrdinalEntry{80, "DMMSetCounterRng", proc(DMMSetCounterRng)},
    TvxOrdinalEntry{81, "DMMSetCapsAveSamp", proc(DMMSetCapsAveSamp)},
    TvxOrdinalEntry{82, "DMMSetTCType", proc(DMMSetTCType)},
    TvxOrdinalEntry{83, "DMMGetTCType", proc(DMMGetTCType)},
    TvxOrdinalEntry{84, "DMMSetSensorParams", proc(DMMSetSensorParams)},
    TvxOrdinalEntry{85, "DMMSetCJTemp", proc(DMMSetCJTemp)},
    TvxOrdinalEntry{86, "DMMReadCJTemp", proc(DMMReadCJTemp)},
    TvxOrdinalEntry{87, "DMMGetCJTemp", proc(DMMGetCJTemp)},
    TvxOrdinalEntry{88, "DMMOpenCalACCaps", proc(DMMOpenCalACCaps)},
    TvxOrdinalEntry{89, "DMMGetACCapsR", proc(DMMGetACCapsR)},
    TvxOrdinalEntry{90, "DMMSetACCapsLevel", proc(DMMSetACCapsLevel)},
    TvxOrdinalEntry{91, "DMMSetOffsetOhms", proc(DMMSetOffsetOhms)},
    TvxOrdinalEntry{92, "DMMCleanRelay", proc(DMMCleanRelay)},
    TvxOrdinalEntry{93, "DMMSetSync", proc(DMMSetSync)},
    TvxOrdinalEntry{94, "DMMSetReadInterval", proc(DMMSetReadInterval)},
    TvxOrdinalEntry{95, "DMMSetFastRMS", proc(DMMSetFastRMS)},
    TvxOrdinalEntry{96, "DMMSetTrigPolarity", proc(DMMSetTrigPolarity)},
    TvxOrdinalEntry{98, "DMMGetTriggerInfo", proc(DMMGetTriggerInfo)},
    TvxOrdinalEntry{99, "DMMDelayedTrigger", proc(DMMDelayedTrigger)},
    TvxOrdinalEntry{100, "DMMGetBufferSize", proc(DMMGetBufferSize)},
    TvxOrdinalEntry{101, "DMMGetReadInterval", proc(DMMGetReadInterval)},
    TvxOrdinalEntry{105, "DMMTriggerBurst", proc(DMMTriggerBurst)},
    TvxOrdinalEntry{106, "DMMUnlockCounter", proc(DMMUnlockCounter)},
    TvxOrdinalEntry{107, "DMMGetSourceMode", proc(DMMGetSourceMode)},
    TvxOrdinalEntry{113, "SetFcomp", proc(SetFcomp)},
    TvxOrdinalEntry{114, "SelectRelays", proc(SelectRelays)},
    TvxOrdinalEntry{115, "SetPreAmpGain", proc(SetPreAmpGain)},
    TvxOrdinalEntry{116, "SelectADInput", proc(SelectADInput)},
    TvxOrdinalEntry{117, "SetXPort", proc(SetXPort)},
    TvxOrdinalEntry{120, "SetOffset", proc(SetOffset)},
    TvxOrdinalEntry{121, "GetOffset", proc(GetOffset)},
    TvxOrdinalEntry{122, "SetGain", proc(SetGain)},
    TvxOrdinalEntry{123, "GetGain", proc(GetGain)},
    TvxOrdinalEntry{126, "IntToStr", proc(IntToStr)},
    TvxOrdinalEntry{135, "DMMGetDiffMnMxStr", proc(DMMGetDiffMnMxStr)},
    TvxOrdinalEntry{140, "DMMSetPulseGen", proc(DMMSetPulseGen)},
    TvxOrdinalEntry{141, "DMMSetDutyCycle", proc(DMMSetDutyCycle)},
    TvxOrdinalEntry{142, "DMMReadHiSense", proc(DMMReadHiSense)},
    TvxOrdinalEntry{143, "DMMReadLoSense", proc(DMMReadLoSense)},
    TvxOrdinalEntry{144, "DMMReadHiLoSense", proc(DMMReadHiLoSense)},
    TvxOrdinalEntry{145, "DMMReadTestV", proc(DMMReadTestV)},
    TvxOrdinalEntry{146, "DMMLongTrigger", proc(DMMLongTrigger)},
    TvxOrdinalEntry{148, "DMMLongTrigRead", proc(DMMLongTrigRead)},
    TvxOrdinalEntry{149, "DMMPositiveWidth", proc(DMMPositiveWidth)},
};

} // namespace

extern "C" TOLVEX_API const TvxOrdinalEntry* TvxOrdinalTable(int* count) {
    // A null count is allowed and skipped; the length comes from the array itself, so it follows
    // any entry added or removed.
    if (count) *count = static_cast<int>(kOrdinals.size());
    // The pointer is to static storage and stays valid for the life of the program; callers must
    // not write through it.
    return kOrdinals.data();
}

extern "C" TOLVEX_API TvxProc TvxGetProcByOrdinal(int ordinal) {
    // lower_bound finds the first entry whose ordinal is not less than the one asked for: ordinal
    // 9 lands on the entry for 10 (DMMRead), and ordinal 1 or anything below it lands on the first
    // entry.
    auto it = std::lower_bound(kOrdinals.begin(), kOrdinals.end(), ordinal,
                               [](const TvxOrdinalEntry& e, int o) { return e.ordinal < o; });
    // Both tests are needed: the end test covers ordinals above the last entry (149), and the
    // equality test rejects gaps such as 9, which lower_bound maps to the next entry.
    return it != kOrdinals.end() && it->ordinal == ordinal ? it->proc : nullptr;
}
