/* The exports of tolpix by ordinal: X(ordinal, name, parameters, arguments).
 *
 * One list for everything that depends on the ordinals: the declarations of tolpix.h, tolpix's
 * ordinal table, and tolwrap's forwarders (which take the parameters of the tolpix function of
 * their ordinal). The ordinals never change. tolwrap re-exports 1..94 as _tw + name; the last three
 * ordinals it exports under other names (see tolwrap.h). */
#ifndef TOLPIX_TOLPIX_ORDINALS_H
#define TOLPIX_TOLPIX_ORDINALS_H

/* Expands X over every export in ascending ordinal order, 1..94 and then 95..97. ordinals.cpp
   builds its table from this expansion, and TpxGetProcByOrdinal reads entry ordinal - 1, so the
   order here is the lookup. Entries must stay sorted, with no gaps or repeats. The static_assert
   there checks only the count against TPX_ORDINAL_COUNT, not the order. tolpix.h declares each
   export from the same expansion, and the defining files include it. An export whose parameter
   types differ from its entry here therefore fails to compile as a conflicting extern "C"
   declaration. */
#define TPX_ORDINALS(X) TPX_ORDINALS_PREFIXED(X) TPX_ORDINALS_LATE(X)

/* Entries 1..94, one X per export. Each gives the fixed ordinal, the bare name (the table
   stringizes it), the parameter list with its types in parentheses, and the same names in
   parentheses as the argument list, so that `name args` calls the export with the forwarder's own
   parameters. Every export returns int, which the expanding macros supply. Parameter names are
   only labels: DMMSetTrigRead is a, b, c here and source, count, polarity where it is defined.
   DMMErrString is the one entry whose first parameter is a status code rather than the DMM number. */
#define TPX_ORDINALS_PREFIXED(X)                                                                             \
    X(1, DMMInit, (int nDmm, const char* calFilePath), (nDmm, calFilePath))                                  \
    X(2, DMMSetRate, (int nDmm, int rate), (nDmm, rate))                                                     \
    X(3, DMMGetRate, (int nDmm, double* rate), (nDmm, rate))                                                 \
    X(4, DMMSetFunction, (int nDmm, int base), (nDmm, base))                                                 \
    X(5, DMMGetFunction, (int nDmm), (nDmm))                                                                 \
    X(6, DMMSetRange, (int nDmm, int index), (nDmm, index))                                                  \
    X(7, DMMGetRange, (int nDmm), (nDmm))                                                                    \
    X(8, DMMSetFuncRange, (int nDmm, int code), (nDmm, code))                                                \
    X(9, DMMGetFuncRange, (int nDmm), (nDmm))                                                                \
    X(10, DMMRead, (int nDmm, double* value), (nDmm, value))                                                 \
    X(11, DMMReadStr, (int nDmm, char* text), (nDmm, text))                                                  \
    X(12, DMMReadNorm, (int nDmm, double* value), (nDmm, value))                                             \
    X(13, DMMSetAutoRange, (int nDmm, int on), (nDmm, on))                                                   \
    X(14, DMMIsAutoRange, (int nDmm), (nDmm))                                                                \
    X(15, DMMErrString, (int code, char* buffer, int size), (code, buffer, size))                            \
    X(16, DMMSetRelative, (int nDmm, int on), (nDmm, on))                                                    \
    X(17, DMMIsRelative, (int nDmm), (nDmm))                                                                 \
    X(18, DMMReadPeriod, (int nDmm, double* seconds), (nDmm, seconds))                                       \
    X(19, DMMPeriodStr, (int nDmm, char* text), (nDmm, text))                                                \
    X(20, DMMReadFrequency, (int nDmm, double* hertz), (nDmm, hertz))                                        \
    X(21, DMMFrequencyStr, (int nDmm, char* text), (nDmm, text))                                             \
    X(22, DMMTrigger, (int nDmm, int count), (nDmm, count))                                                  \
    X(23, DMMArmTrigger, (int nDmm, int count), (nDmm, count))                                               \
    X(24, DMMArmAnalogTrigger, (int nDmm, int mode, double level, int count), (nDmm, mode, level, count))    \
    X(25, DMMReady, (int nDmm), (nDmm))                                                                      \
    X(26, DMMReadBuffer, (int nDmm, double* value), (nDmm, value))                                           \
    X(27, DMMReadBufferStr, (int nDmm, char* text), (nDmm, text))                                            \
    X(28, DMMDisArmTrigger, (int nDmm), (nDmm))                                                              \
    X(29, DMMClearMinMax, (int nDmm), (nDmm))                                                                \
    X(30, DMMGetMin, (int nDmm, double* value), (nDmm, value))                                               \
    X(31, DMMGetMinStr, (int nDmm, char* text), (nDmm, text))                                                \
    X(32, DMMGetMax, (int nDmm, double* value), (nDmm, value))                                               \
    X(33, DMMGetMaxStr, (int nDmm, char* text), (nDmm, text))                                                \
    X(34, DMMGetDeviation, (int nDmm, double* percent), (nDmm, percent))                                     \
    X(35, DMMGetDeviatStr, (int nDmm, char* text), (nDmm, text))                                             \
    X(36, DMMGetdB, (int nDmm, double* dB), (nDmm, dB))                                                      \
    X(37, DMMGetdBStr, (int nDmm, char* text), (nDmm, text))                                                 \
    X(38, DMMPolledReadCmd, (int nDmm), (nDmm))                                                              \
    X(39, DMMPolledRead, (int nDmm, double* value), (nDmm, value))                                           \
    X(40, DMMPolledReadStr, (int nDmm, char* text), (nDmm, text))                                            \
    X(41, DMMReadWidth, (int nDmm, int polarity, double* seconds), (nDmm, polarity, seconds))                \
    X(42, DMMWidthStr, (int nDmm, int polarity, char* text), (nDmm, polarity, text))                         \
    X(43, DMMReadDutyCycle, (int nDmm, double* percent), (nDmm, percent))                                    \
    X(44, DMMDutyCycleStr, (int nDmm, char* text), (nDmm, text))                                             \
    X(45, DMMReadPeakToPeak, (int nDmm, double* value), (nDmm, value))                                       \
    X(46, DMMReadCrestFactor, (int nDmm, double* value), (nDmm, value))                                      \
    X(47, DMMReadMedian, (int nDmm, double* value), (nDmm, value))                                           \
    X(48, DMMStartTotalizer, (int nDmm, int mode), (nDmm, mode))                                             \
    X(49, DMMStopTotalizer, (int nDmm), (nDmm))                                                              \
    X(50, DMMReadTotalizer, (int nDmm, unsigned* count), (nDmm, count))                                      \
    X(51, DMMSetInductFreq, (int nDmm, double hertz), (nDmm, hertz))                                         \
    X(52, DMMReadInductorQ, (int nDmm, double* q), (nDmm, q))                                                \
    X(53, DMMGetSourceFreq, (int nDmm, double* hertz), (nDmm, hertz))                                        \
    X(54, DMMSetSourceMode, (int nDmm, int mode), (nDmm, mode))                                              \
    X(55, DMMSetDCVSource, (int nDmm, double volts), (nDmm, volts))                                          \
    X(56, DMMSetACVSource, (int nDmm, double volts, double hertz, int mode), (nDmm, volts, hertz, mode))     \
    X(57, DMMSetDCISource, (int nDmm, double amperes), (nDmm, amperes))                                      \
    X(58, DMMSetCompThreshold, (int nDmm, double volts), (nDmm, volts))                                      \
    X(59, DMMSetTrimDAC, (int nDmm, int value), (nDmm, value))                                               \
    X(60, DMMDisableTrimDAC, (int nDmm), (nDmm))                                                             \
    X(61, DMMCalibrate, (int nDmm), (nDmm))                                                                  \
    X(62, DMMOpenTerminalCal, (int nDmm), (nDmm))                                                            \
    X(63, DMMGetCalDate, (int nDmm, char* text), (nDmm, text))                                               \
    X(64, DMMSetSynchronized, (int nDmm, int on), (nDmm, on))                                                \
    X(65, DMMSetRTD, (int nDmm, double r0), (nDmm, r0))                                                      \
    X(66, DMMSetTempUnits, (int nDmm, int unit), (nDmm, unit))                                               \
    X(67, DMMGetType, (int nDmm), (nDmm))                                                                    \
    X(68, DMMGetID, (int nDmm), (nDmm))                                                                      \
    X(69, DMMGetGrdVer, (int nDmm), (nDmm))                                                                  \
    X(70, DMMGetVer, (int nDmm, double* version), (nDmm, version))                                           \
    X(71, DMMGetManDate, (int nDmm, int* month, int* day, int* year), (nDmm, month, day, year))              \
    X(72, DMMIsInitialized, (int nDmm), (nDmm))                                                              \
    X(73, DMMDelay, (int nDmm, double seconds), (nDmm, seconds))                                             \
    X(74, DMMTerminate, (int nDmm), (nDmm))                                                                  \
    X(75, DMMLoadCalFile, (int nDmm, const char* calFilePath), (nDmm, calFilePath))                          \
    X(76, DMMGetHwVer, (int nDmm), (nDmm))                                                                   \
    X(77, DMMSetTrigRead, (int nDmm, int a, int b, int c), (nDmm, a, b, c))                                  \
    X(78, DMMReadMeasurement, (int nDmm, double* value), (nDmm, value))                                      \
    X(79, DMMSetBuffTrigRead, (int nDmm, int a, int b, int c), (nDmm, a, b, c))                              \
    X(80, DMMBurstRead, (int nDmm, int a, int b), (nDmm, a, b))                                              \
    X(81, DMMBurstBuffRead, (int nDmm, int index, double* value), (nDmm, index, value))                      \
    X(82, DMMSetCounterRng, (int nDmm, int range), (nDmm, range))                                            \
    X(83, DMMSetExternalShunt, (int nDmm, double ohms), (nDmm, ohms))                                        \
    X(84, DMMSetCapsAveSamp, (int nDmm, int a, int b), (nDmm, a, b))                                         \
    X(85, DMMSetResistance, (int nDmm, double ohms), (nDmm, ohms))                                           \
    X(86, DMMSetTCType, (int nDmm, int letter), (nDmm, letter))                                              \
    X(87, DMMGetTCType, (int nDmm), (nDmm))                                                                  \
    X(88, DMMSetSensorParams, (int nDmm, double a, double b, double c), (nDmm, a, b, c))                     \
    X(89, DMMSetCJTemp, (int nDmm, double temperature), (nDmm, temperature))                                 \
    X(90, DMMReadCJTemp, (int nDmm, double* temperature), (nDmm, temperature))                               \
    X(91, DMMGetCJTemp, (int nDmm, double* temperature), (nDmm, temperature))                                \
    X(92, DMMOpenCalACCaps, (int nDmm), (nDmm))                                                              \
    X(93, DMMGetACCapsR, (int nDmm, double* ohms), (nDmm, ohms))                                             \
    X(94, DMMSetACCapsLevel, (int nDmm, double volts), (nDmm, volts))

/* Entries 95..97, kept apart from the prefixed list because tolwrap does not re-export them as _tw
   + name. SetTotalizerDivider has no DMM prefix but still takes the DMM number first, like the
   others. A new export is appended at the end under the next ordinal, with TPX_ORDINAL_COUNT
   raised to match. Inserting or renumbering would move every later export in the ordinal table and
   change what programs importing by number receive. */
#define TPX_ORDINALS_LATE(X)                                                                                 \
    X(95, DMMSetOffsetOhms, (int nDmm, int on), (nDmm, on))                                                  \
    X(96, SetTotalizerDivider, (int nDmm, int divider), (nDmm, divider))                                     \
    X(97, DMMCleanRelay, (int nDmm, int relay, int count), (nDmm, relay, count))

/* Must equal the number of X entries above. ordinals.cpp static_asserts its table size against it,
   and TpxOrdinalTable reports that size, 97, through its count. Because ordinals start at 1 with
   no gaps, it is also the highest valid ordinal, the upper bound TpxGetProcByOrdinal checks
   through the table size. */
#define TPX_ORDINAL_COUNT 97

#endif
