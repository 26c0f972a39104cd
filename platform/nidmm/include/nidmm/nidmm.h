// The NI-DMM calls the program makes. The NI-DMM library is loaded at run time: the one
// QVRLX_NIDMM_LIBRARY names, the virtual bench's stand-in when the bench is in use, else the
// library NI installs (libnidmm.so). Without it every call fails with NIDMM_ERROR_NOT_INSTALLED
// and niDMM_error_message says so.
#pragma once

#include <cstdint>

extern "C" {

using ViStatus32 = std::int32_t;
using ViSession32 = std::uint32_t;

inline constexpr ViStatus32 NIDMM_ERROR_NOT_INSTALLED = static_cast<ViStatus32>(0xBFFF009E);
inline constexpr ViStatus32 NIDMM_ERROR_UNKNOWN_STATUS = static_cast<ViStatus32>(0xBFFA0009);

// Attributes and values the program uses.
inline constexpr std::int32_t NIDMM_ATTR_INSTRUMENT_MODEL = 1050512;
inline constexpr std::int32_t NIDMM_ATTR_DRIVER_REVISION = 1050551;
inline constexpr std::int32_t NIDMM_ATTR_RANGE = 1250002;
inline constexpr std::int32_t NIDMM_ATTR_APERTURE_TIME = 1250321;
inline constexpr std::int32_t NIDMM_ATTR_AUTO_ZERO = 1250332;
inline constexpr std::int32_t NIDMM_ATTR_POWERLINE_FREQ = 1250333;
inline constexpr std::int32_t NIDMM_VAL_4_WIRE_RES = 101;
inline constexpr std::int32_t NIDMM_VAL_TIME_LIMIT_AUTO = -1;

ViStatus32 niDMM_init(const char* resource, std::uint16_t idQuery, std::uint16_t reset, ViSession32* vi);
ViStatus32 niDMM_GetAttributeViString(ViSession32 vi, const char* channel, std::int32_t attribute,
                                      std::int32_t size, char* value);
ViStatus32 niDMM_GetAttributeViReal64(ViSession32 vi, const char* channel, std::int32_t attribute,
                                      double* value);
ViStatus32 niDMM_SetAttributeViReal64(ViSession32 vi, const char* channel, std::int32_t attribute,
                                      double value);
ViStatus32 niDMM_SetAttributeViInt32(ViSession32 vi, const char* channel, std::int32_t attribute,
                                     std::int32_t value);
ViStatus32 niDMM_ConfigureMeasurement(ViSession32 vi, std::int32_t function, double range, double resolution);
ViStatus32 niDMM_ConfigureMeasurementAbsolute(ViSession32 vi, std::int32_t function, double range,
                                              double resolution);
ViStatus32 niDMM_Read(ViSession32 vi, std::int32_t maxTimeMs, double* reading);
ViStatus32 niDMM_Abort(ViSession32 vi);
ViStatus32 niDMM_close(ViSession32 vi);
// `text` holds 256 bytes.
ViStatus32 niDMM_error_message(ViSession32 vi, ViStatus32 status, char* text);

} // extern "C"

namespace qvnidmm {
// The library in use ("" when none was found).
__attribute__((visibility("default"))) const char* library_path();
} // namespace qvnidmm
