/*
 * Constant tables of the function ranges and aperture codes, and the lookups that read them.
 * kRanges holds one row per function-range code, placed at the index of its code and checked at
 * compile time, each row naming the first code of its group. The lookups adjust a row for the card
 * type (a tenfold display scale on type 850, a second format below 860) and for the hardware
 * version (AC current words and factors). Aperture entries are computed at compile time from each
 * code's parity and size, and line-frequency settings and autorange steps come from small local
 * tables.
 */
#include "tables.h"

#include <array>
#include <cmath>

namespace tolcore {
namespace {

using C = CalSection;

// Display formats (types 860 and up / lower types).
constexpr const char* F10_5 = "%+010.5f";
// The names give width and decimals: F10_6 prints 1.5 as +01.500000, a sign, zero padding and ten
// characters in all.
constexpr const char* F10_6 = "%+010.6f";
constexpr const char* F10_7 = "%+010.7f";
constexpr const char* F9_4 = "%+09.4f";
constexpr const char* F9_5 = "%+09.5f";
constexpr const char* F9_6 = "%+09.6f";
constexpr const char* F8_1 = "%+08.1f";
constexpr const char* F8_2 = "%+08.2f";
constexpr const char* F8_3 = "%+08.3f";
constexpr const char* F8_4 = "%+08.4f";
constexpr const char* F8_5 = "%+08.5f";
constexpr const char* F7_1 = "%+07.1f";
constexpr const char* F7_2 = "%+07.2f";
constexpr const char* F7_3 = "%+07.3f";
constexpr const char* F7_4 = "%+07.4f";
// KEEP is a null format; rangeFormat falls back to the first format when the low one is null, and
// where both columns hold KEEP it returns null.
constexpr const char* KEEP = nullptr;

// Split into two literals so the escape ends at B0; written as one, the following C would be read
// as a third hex digit of the escape.
constexpr const char* DEG = "\xB0"
                            "C ";

// 67 names its shunt in its own word (the 24 uA one, as 16 and 75 do) instead of reading on
// whichever shunt the range before it left selected.
// clang-format off
// code grp size label         unit    disp  Z  word        o    k    n    G    I   factor  cal      idx  format  low    ref
constexpr std::array<RangeEntry, kMaxFuncRange + 1> kRanges{{
    {0,  0, 5, "240mV",        "mV",   100,  5, 0x880990,   '1', 'L', '3', 'H', 42, 1,      C::Vdc,   0, F10_5, "%+07.3f", 1000},
    {1,  0, 5, "2.4V",         "V",    1,    6, 0x880990,   '1', 'L', '3', 'L', 42, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {2,  0, 5, "24V",          "V",    10,   7, 0x480990,   '0', 'L', '3', 'H', 42, 1,      C::Vdc,   2, F10_6, F8_4, 1},
    {3,  0, 5, "240V",         "V",    100,  8, 0x480990,   '0', 'L', '3', 'L', 42, 1,      C::Vdc,   3, F10_5, F8_3, 1},
    {4,  0, 5, "330V",         "V",    100,  9, 0x4480990,  '0', 'L', '3', 'L', 42, 1,      C::Vdc,   4, F10_5, F8_3, 1},
    {5,  5, 5, "240mV",        "mV",   100,  0, 0x880990,   '5', 'L', '3', 'H', 38, 1.178,  C::Vac,   0, F10_5, F8_3, 1000},
    {6,  5, 5, "2.4V",         "V",    1,    0, 0x880990,   '5', 'L', '3', 'L', 38, 1,      C::Vac,   1, F10_7, F8_5, 1},
    {7,  5, 5, "24V",          "V",    10,   0, 0x480990,   '5', 'L', '3', 'H', 38, 1.178,  C::Vac,   2, F10_6, F8_4, 1},
    {8,  5, 5, "240V",         "V",    100,  0, 0x480990,   '5', 'L', '3', 'L', 38, 1,      C::Vac,   3, F10_5, F8_3, 1},
    {9,  5, 5, "330V",         "V",    100,  0, 0x4480990,  '5', 'L', '3', 'L', 38, 1.8042, C::Vac,   4, F10_5, F8_3, 1},
    {10, 10, 4, "2.4mA",       "mA",   1,    0, 0,          '5', 'L', '3', 'L', 38, 1,      C::Iac,   0, F9_6, F8_5, 1000},
    {11, 10, 4, "30mA",        "mA",   10,   0, 0,          '5', 'L', '3', 'L', 38, 1,      C::Iac,   1, F9_5, F8_4, 1000},
    {12, 10, 4, "300mA",       "mA",   100,  0, 0,          '5', 'L', '3', 'L', 37, 1,      C::Iac,   2, F9_4, F8_3, 1000},
    {13, 10, 4, "2.5A",        "A",    1,    0, 0,          '5', 'L', '3', 'L', 37, 1,      C::Iac,   3, F9_6, F8_5, 1},
    {14, 14, 8, "240nA",       "nA",   100,  0, 0x18C80990, '6', 'L', '3', 'L', 42, -1.0,   C::Idc,   0, F9_4, F9_4, 1e9},
    {15, 14, 8, "2.4uA",       "uA",   1,    0, 0x10C80990, '6', 'L', '3', 'L', 42, -1.0,   C::Idc,   1, F9_6, F9_6, 1e6},
    {16, 14, 8, "24uA",        "uA",   10,   0, 0x8C80990,  '6', 'L', '3', 'L', 42, -1.0,   C::Idc,   2, F9_5, F9_5, 1e6},
    {17, 14, 8, "240uA",       "uA",   100,  0, 0xC80990,   '3', 'L', '3', 'L', 38, 100,    C::Idc,   3, F7_2, F7_2, 1e6},
    {18, 14, 8, "2.4mA",       "mA",   1,    0, 0xC80990,   '3', 'L', '3', 'L', 38, 10,     C::Idc,   4, F8_5, F8_5, 1000},
    {19, 14, 8, "24mA",        "mA",   10,   0, 0xC80990,   '3', 'L', '3', 'L', 38, 1,      C::Idc,   5, F9_5, F8_4, 1000},
    {20, 14, 8, "240mA",       "mA",   100,  0, 0xC80990,   '3', 'L', '3', 'L', 41, 10,     C::Idc,   6, F8_3, F8_3, 1000},
    {21, 14, 8, "2.4A",        "A",    1,    0, 0xC80990,   '3', 'L', '3', 'L', 41, 1,      C::Idc,   7, F9_6, F8_5, 1},
    {22, 22, 7, "30\xEA",      "Ohm",  10,  18, 0x18C0990,  '4', 'H', '3', 'H', 26, 1,      C::Ohm4w, 0, F10_6, F10_6, 1},
    {23, 22, 7, "300\xEA",     "Ohm",  100, 19, 0x1880990,  '4', 'H', '0', 'H', 26, 1,      C::Ohm4w, 1, F10_5, F8_3, 1},
    {24, 22, 7, "3k\xEA",      "kOhm", 1,   20, 0x1880990,  '4', 'H', '0', 'L', 26, 1,      C::Ohm4w, 2, F10_7, F8_5, 0.001},
    {25, 22, 7, "30k\xEA",     "kOhm", 10,  21, 0x1880990,  '4', 'H', '1', 'L', 26, 1,      C::Ohm4w, 3, F10_6, F8_4, 0.001},
    {26, 22, 7, "300k\xEA",    "kOhm", 100, 22, 0x1880990,  '4', 'H', '2', 'L', 26, 1,      C::Ohm4w, 4, F10_5, F8_3, 0.001},
    {27, 22, 7, "3M\xEA",      "MOhm", 1,   23, 0x1880990,  '4', 'H', '3', 'L', 26, 1,      C::Ohm4w, 5, F10_7, F8_5, 1e-6},
    {28, 22, 7, "24M\xEA",     "MOhm", 10,  24, 0x1880990,  '4', 'L', '3', 'L', 26, 1,      C::Ohm4w, 6, F9_5, F8_4, 1e-6},
    {29, 29, 8, "24\xEA",      "Ohm",  10,  10, 0x8C0990,   '1', 'H', '3', 'H', 26, 1,      C::Ohm2w, 0, F10_6, F10_6, 1},
    {30, 29, 8, "300\xEA",     "Ohm",  100, 11, 0x880990,   '1', 'H', '0', 'H', 26, 1,      C::Ohm2w, 1, F10_5, F8_3, 1},
    {31, 29, 8, "3k\xEA",      "kOhm", 1,   12, 0x880990,   '1', 'H', '0', 'L', 26, 1,      C::Ohm2w, 2, F10_7, F8_5, 0.001},
    {32, 29, 8, "30k\xEA",     "kOhm", 10,  13, 0x880990,   '1', 'H', '1', 'L', 26, 1,      C::Ohm2w, 3, F10_6, F8_4, 0.001},
    {33, 29, 8, "300k\xEA",    "kOhm", 100, 14, 0x880990,   '1', 'H', '2', 'L', 26, 1,      C::Ohm2w, 4, F10_5, F8_3, 0.001},
    {34, 29, 8, "3M\xEA",      "MOhm", 1,   15, 0x880990,   '1', 'H', '3', 'L', 26, 1,      C::Ohm2w, 5, F10_7, F8_5, 1e-6},
    {35, 29, 8, "24M\xEA",     "MOhm", 10,  16, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Ohm2w, 6, F9_5, F8_4, 1e-6},
    {36, 29, 8, "300M\xEA",    "MOhm", 100, 17, 0x80990,    '1', 'L', '3', 'L', 26, 1,      C::Ohm2w, 7, F8_3, F8_3, 1e-6},
    {37, 37, 6, "30M\xEA",     "V",    1,    0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {38, 37, 6, "",            "V",    1,    0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {39, 37, 6, "",            "V",    1,    0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {40, 37, 6, "",            "V",    1,    0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {41, 37, 6, "",            "V",    1,    0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {42, 37, 6, "",            "V",    1,    0, 0x8C0990,   '1', 'L', '3', 'L', 26, 1,      C::Vdc,   1, F10_7, F8_5, 1},
    {43, 43, 1, "",            DEG,    100,  0, 0x480990,   '1', 'L', '3', 'L', 42, 1,      C::None,  0, F7_2, F7_2, 0},
    {44, 44, 8, "1nF",         "pF",   1e12, 0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  0, F7_1, F7_1, 0},
    {45, 44, 8, "10nF",        "nF",   1e9,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  1, F7_3, F7_3, 0},
    {46, 44, 8, "100nF",       "nF",   1e9,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  2, F7_2, F7_2, 0},
    {47, 44, 8, "1uF",         "uF",   1e6,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  3, F7_4, F7_4, 0},
    {48, 44, 8, "10uF",        "uF",   1e6,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  4, F7_3, F7_3, 0},
    {49, 44, 8, "100uF",       "uF",   1e6,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  5, F7_2, F7_2, 0},
    {50, 44, 8, "1mF",         "mF",   1e3,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  6, F7_4, F7_4, 0},
    {51, 44, 8, "10mF",        "mF",   1e3,  0, 0x880990,   '1', 'L', '3', 'L', 26, 1,      C::Caps,  7, F7_3, F7_3, 1},
    {52, 52, 5, "pt385",       DEG,    100,  0, 0x1880990,  '4', 'L', '0', 'L', 26, 1,      C::None,  0, F7_2, F7_2, 1},
    {53, 52, 5, "pt3916",      DEG,    100,  0, 0x1880990,  '4', 'L', '0', 'L', 26, 1,      C::None,  0, F7_2, F7_2, 1},
    {54, 52, 5, "pt3916",      DEG,    100,  0, 0x1880990,  '4', 'L', '0', 'L', 26, 1,      C::None,  0, F7_2, F7_2, 1},
    {55, 52, 5, "cupt3926",    DEG,    100,  0, 0x1880990,  '4', 'L', '0', 'L', 26, 1,      C::None,  0, F7_2, F7_2, 1},
    {56, 52, 5, "cu",          DEG,    10,   0, 0x18C0990,  '4', 'L', '0', 'L', 26, 1,      C::None,  0, F7_2, F7_2, 1},
    {57, 57, 1, "VDC Source",  "V",    10,   0, 0x2400990,  '0', 'L', '3', 'L', 26, 1,      C::None,  0, F9_5, F9_5, 1},
    {58, 58, 2, "900mV Source","V",    1,    0, 0x880990,   '5', 'L', '3', 'L', 22, 1,      C::None,  0, "%06.5f", "%06.5f", 1},
    {59, 58, 2, "8V Source",   "V",    10,   0, 0x480990,   '5', 'L', '3', 'L', 22, 1.178,  C::None,  0, "%06.4f", "%06.4f", 1},
    {60, 60, 5, "1.2uA",       "V",    1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, F10_7, F8_5, 1},
    {61, 60, 5, "12uA",        "V",    1,    0, 0,          0,   'L', '2', 'L', 26, 1,      C::None,  0, F10_7, F8_5, 1},
    {62, 60, 5, "120uA",       "V",    1,    0, 0x2980990,  0,   'L', '1', 'L', 26, 1,      C::None,  0, F10_7, F8_5, 1},
    {63, 60, 5, "1.2mA",       "V",    1,    0, 0,          0,   'L', '0', 'L', 26, 1,      C::None,  0, F10_7, F8_5, 1},
    {64, 60, 5, "12mA",        "V",    1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, F10_7, F8_5, 1},
    {65, 65, 3, "240nA",       "",     100,  0, 0x1A400990, '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   0, F9_4, F9_4, 1e9},
    {66, 65, 3, "2.4uA",       "",     1,    0, 0x12400990, '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   1, F9_6, F9_6, 1e6},
    {67, 65, 3, "24uA",        "",     10,   0, 0xA400990,  '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   2, F9_5, F9_5, 1e6},
    {68, 68, 6, "Inductance",  "uH",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.3f", "%06.3f", 1},
    {69, 68, 6, "Inductance",  "uH",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.2f", "%06.2f", 1},
    {70, 68, 6, "Inductance",  "mH",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.4f", "%06.4f", 1},
    {71, 68, 6, "Inductance",  "mH",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.3f", "%06.3f", 1},
    {72, 68, 6, "Inductance",  "mH",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.2f", "%06.2f", 1},
    {73, 68, 6, "Inductance",  "H",    1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.4f", "%06.4f", 1},
    {74, 74, 1, "30mA",        "mA",   10,   0, 0,          '4', 'L', '3', 'L', 22, 1,      C::None,  0, KEEP, KEEP, 0},
    {75, 75, 3, "400k",        "kOhm", 0.01, 0, 0xA400990,  '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   2, F8_2, F8_2, 0.001},
    {76, 75, 3, "4M",          "MOhm", 1,    0, 0x12400990, '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   1, F8_2, F8_2, 1e-6},
    {77, 75, 3, "40M",         "MOhm", 0.1,  0, 0x1A400990, '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   0, F8_1, F8_1, 1e-6},
    {78, 78, 3, "400k",        "kOhm", 0.001,0, 0xA400990,  '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   2, F7_2, F7_2, 1e-6},
    {79, 78, 3, "4M",          "MOhm", 1,    0, 0x12400990, '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   1, KEEP, KEEP, 0},
    {80, 78, 3, "40M",         "MOhm", 1,    0, 0x1A400990, '6', 'L', '3', 'L', 26, -1.0,   C::Idc,   0, KEEP, KEEP, 0},
    {81, 81, 1, "Degr.",       DEG,    1e5,  0, 0x880990,   '1', 'L', '3', 'L', 42, 1,      C::Vdc,   1, F7_2, F7_2, 1},
    {82, 82, 6, "33nF",        "nF",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.3f", "%06.3f", 1e9},
    {83, 82, 6, "330nF",       "nF",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%05.1f", "%05.1f", 1},
    {84, 82, 6, "3.3uF",       "uF",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%05.3f", "%05.3f", 1},
    {85, 82, 6, "33uF",        "uF",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%06.3f", "%06.3f", 1},
    {86, 82, 6, "330uF",       "uF",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%05.1f", "%05.1f", 1},
    {87, 82, 6, "3.3mF",       "mF",   1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, "%05.3f", "%05.3f", 1},
    {88, 88, 1, "PLS Source",  "V",    1,    0, 0x2400910,  '0', 'L', '3', 'L', 26, 1,      C::None,  0, KEEP, KEEP, 0},
    {89, 89, 1, "",            "",     100,  0, 0x2800990,  '1', 'L', '0', 'L', 26, 1,      C::None,  0, KEEP, KEEP, 0},
    {90, 90, 1, "",            "",     1,    0, 0xC80990,   '2', 'L', '3', 'L', 21, 1,      C::None,  0, KEEP, KEEP, 0},
    {91, 91, 1, "24M\xEA",     "MOhm", 10,   0, 0x80990,    '1', 'L', '3', 'L', 26, 1,      C::None,  0, F9_5, F8_4, 1e-6},
    {92, 92, 5, "3k\xEA",      "kOhm", 10,   0, 0x480990,   '0', 'L', '0', 'L', 26, 1,      C::None,  0, F8_5, F8_5, 0.001},
    {93, 92, 5, "30k\xEA",     "kOhm", 100,  0, 0x480990,   '0', 'L', '1', 'L', 26, 1,      C::None,  0, F8_4, F8_4, 0.001},
    {94, 92, 5, "300k\xEA",    "kOhm", 1000, 0, 0x480990,   '0', 'L', '2', 'L', 26, 1,      C::None,  0, F8_3, F8_3, 0.001},
    {95, 92, 5, "3M\xEA",      "MOhm", 10,   0, 0x2580990,  '0', 'L', '3', 'L', 26, 0.8,    C::None,  0, F8_5, F8_5, 1e-6},
    {96, 92, 5, "30M\xEA",     "MOhm", 100,  0, 0x2580990,  '0', 'L', '3', 'L', 26, 0.25,   C::None,  0, F8_4, F8_4, 1e-6},
    {97, 97, 1, "",            "",     1,    0, 0,          0,   'L', '3', 'L', 26, 1,      C::None,  0, KEEP, KEEP, 0},
    {98, 98, 1, "2.4mA",       "mA",   10,   0, 0x2C00990,  '3', 'L', '3', 'L', 22, 1,      C::None,  0, F8_5, F8_5, 1000},
}};
// clang-format on

constexpr bool tableInOrder() {
    // Checks two rules for every row: its position equals its code, so rangeEntry can index
    // directly, and its group names a row that is its own group head, so a group value always
    // points at a first member.
    for (std::size_t i = 0; i < kRanges.size(); ++i)
        if (kRanges[i].code != i || kRanges[kRanges[i].group].group != kRanges[i].group) return false;
    return true;
}
// Inserting, removing or reordering a row without renumbering fails the build here rather than at
// run time.
static_assert(tableInOrder(), "function-range table must be indexed by code");

// TVX850 cards show these ranges one decade up.
constexpr bool tvx850Decade(int code) {
    // Codes 0, 2, 18 to 21, 23 and 30: on type 850, code 0 (240mV, scale 100) shows at scale 1000.
    return code == 0 || code == 2 || (code >= 18 && code <= 21) || code == 23 || code == 30;
}

// One entry per AC current code 10 to 13; rangeWord and rangeFactor use it in place of the table
// row's zero word and factor of 1.
struct AcCurrent {
    std::uint32_t word;
    double factor;
};
// AC current words and factors, before and from hardware version 4.
constexpr std::array<std::array<AcCurrent, 4>, 2> kAcCurrent{{
    {{{0x2EFF590, 2.3989}, {0x2EFF990, 2.0792}, {0x2EFF590, 2.431}, {0x2EFF990, 2.1}}},
    {{{0x6EFF590, 1.347}, {0x6EFF990, 1.167}, {0x6EFF590, 1.282}, {0x6EFF990, 1.11}}},
}};

// Sample counts of aperture codes 0 to 8 in order; every code from 9 up takes a single sample.
constexpr std::array<std::uint8_t, 9> kLongSamples{38, 32, 15, 13, 8, 6, 4, 3, 2};

constexpr std::array<ApertureEntry, kApertureCount> makeApertures() {
    std::array<ApertureEntry, kApertureCount> t{};
    for (int code = 0; code < kApertureCount; ++code) {
        ApertureEntry& a = t[code];
        const bool odd = code % 2 == 1;
        // Odd codes use 8.192 MHz with mode bits 0x10 and even codes 9.8304 MHz with 0x20; from
        // code 29 every code uses 19.6608 MHz and 0x30.
        a.clock = odd ? 8192000.0 : 9830400.0;
        a.modeBits = odd ? 0x10 : 0x20;
        if (code >= 29) {
            a.clock = 19660800.0;
            a.modeBits = 0x30;
        }
        // Exponent 15 for codes 0 to 10 and 6 from 29; between them it drops by one every two
        // codes: 11 and 12 give 14, 13 and 14 give 13, down to 27 and 28 giving 6.
        a.exponent = code <= 10 ? 15 : code >= 29 ? 6 : static_cast<std::uint8_t>(14 - (code - 11) / 2);
        a.samples = code < 9 ? kLongSamples[code] : 1;
    }
    return t;
}
constexpr std::array<ApertureEntry, kApertureCount> kApertures = makeApertures();

struct StepSpan {
    int first, last; // codes autorange may move up from; it moves down from first+1..last+1
};
// One span per autorange group: {0,3} lets DC volts codes 0 to 3 step up to 1 to 4, and codes 1 to
// 4 step down to 0 to 3. No two spans share a code they move from.
constexpr std::array<StepSpan, 9> kSteps{
    {{0, 3}, {5, 8}, {10, 12}, {14, 20}, {22, 27}, {29, 35}, {44, 50}, {58, 58}, {68, 72}}};

} // namespace

// Codes 22, 29, 36, 42, 52 to 56 and 82 to 87; autorangeStep keeps the current code rather than
// step onto one of them on a card below type 880.
bool refusedBelow880(int code) {
    return code == 22 || code == 29 || code == 36 || code == 42 || (code >= 52 && code <= 56) ||
           (code >= 82 && code <= 87);
}

// Null for any code outside 0..kMaxFuncRange; otherwise the row at that index, which the
// compile-time check guarantees carries that code.
const RangeEntry* rangeEntry(int code) {
    if (code < 0 || code > kMaxFuncRange) return nullptr;
    return &kRanges[static_cast<std::size_t>(code)];
}

// Only type 850 gets the tenfold scale; every other type, including 860 and up, uses the table's
// scale.
double rangeDisplayScale(const RangeEntry& e, int dmmType) {
    return dmmType == 850 && tvx850Decade(e.code) ? e.displayScale * 10.0 : e.displayScale;
}

std::uint32_t rangeWord(const RangeEntry& e, int hwVersion) {
    // Group 10 (AC current) ignores the row's word and picks by hardware version: code 11 gives
    // 0x2EFF990 below version 4 and 0x6EFF990 from it.
    if (e.group == 10) return kAcCurrent[hwVersion >= 4 ? 1 : 0][e.code - 10].word;
    return e.word;
}

double rangeFactor(const RangeEntry& e, int hwVersion) {
    // Same split as rangeWord: code 12 gives 2.431 below version 4 and 1.282 from it; other groups
    // use the row's factor.
    if (e.group == 10) return kAcCurrent[hwVersion >= 4 ? 1 : 0][e.code - 10].factor;
    return e.rangeFactor;
}

const char* rangeFormat(const RangeEntry& e, int dmmType) {
    // Types 860 and up always use format; lower types use formatLow unless it is null, so the
    // 240mV DC row prints with %+07.3f instead of %+010.5f there.
    return dmmType >= 860 || e.formatLow == nullptr ? e.format : e.formatLow;
}

// Takes a group number, not a code: 1 for the basic groups, 860, 870 or 880 for the rest, and 0
// for any number that is not one of these group heads.
int groupMinType(int group) {
    switch (group) {
    case 0:
    case 5:
    case 10:
    case 14:
    case 22:
    case 29:
    case 37:
    case 91:
        return 1;
    case 81:
        return 860;
    case 43:
    case 44:
    case 52:
        return 870;
    case 57:
    case 58:
    case 60:
    case 65:
    case 68:
    case 74:
    case 75:
    case 78:
    case 82:
    case 88:
    case 92:
    case 98:
        return 880;
    default:
        return 0;
    }
}

const ApertureEntry& apertureEntry(int code) {
    // Out-of-range codes clamp to the first or last entry, so the table is never indexed outside
    // its bounds.
    return kApertures[static_cast<std::size_t>(code < 0                 ? 0
                                               : code >= kApertureCount ? kApertureCount - 1
                                                                        : code)];
}

double apertureSeconds(int code, int samples) {
    // The fast code is fixed at 2.5 us; otherwise seconds = samples * 2^exponent / (clock *
    // 0.025). Code 9 with one sample gives 32768 / 204800 = 0.16 s, eight 50 Hz cycles, the length
    // the 50 Hz row below gives it.
    if (code == kApertureFast) return 2.5e-6;
    const ApertureEntry& a = apertureEntry(code);
    return samples * std::ldexp(1.0, a.exponent) / (a.clock * 0.025);
}

PlcSetting plcAperture(int lineFrequency, int plc) {
    struct Line {
        int frequency, oneCycle;
        std::array<std::array<int, 2>, 4> even; // code and its length in cycles, longest first
    };
    // Each row gives its one-cycle code and the codes spanning 8, 4 and 2 cycles (16 to 2 at 400
    // Hz); zero-cycle fillers are skipped.
    static constexpr std::array<Line, 3> kLines{{
        {50, 15, {{{9, 8}, {11, 4}, {13, 2}, {0, 0}}}},
        {60, 16, {{{10, 8}, {12, 4}, {14, 2}, {0, 0}}}},
        {400, 21, {{{13, 16}, {15, 8}, {17, 4}, {19, 2}}}},
    }};
    // Only 1 to 50 cycles at 50, 60 or 400 Hz are accepted; anything else returns code -1 with
    // count 0.
    if (plc < 1 || plc > 50) return {-1, 0};
    for (const Line& line : kLines) {
        if (line.frequency != lineFrequency) continue;
        // Odd counts repeat the one-cycle code plc times; even counts take the longest code whose
        // length divides plc: 60 Hz at 12 cycles skips 8 and gives code 12 (4 cycles) three times.
        // Every even count divides by 2, so one code always matches.
        if (plc % 2 == 1) return {line.oneCycle, plc};
        for (const auto& [code, cycles] : line.even)
            if (cycles > 0 && plc % cycles == 0) return {code, plc / cycles};
    }
    return {-1, 0};
}

// Steps up one code when |v| reaches 2.39 of the 2.4 full scale, down one when |v| is under 0.24,
// and stays otherwise: code 1 (2.4V) with v 0.1 goes to 0, with v 2.395 to 2.
int autorangeStep(int code, double v, int dmmType) {
    int next = code;
    for (const StepSpan& s : kSteps) {
        // Each span is tested against the same code; since spans do not share codes, at most one
        // of them changes next.
        if (v >= 2.39 || v <= -2.39) {
            if (code >= s.first && code <= s.last) next = code + 1;
        } else if (std::fabs(v) < 0.24) {
            if (code > s.first && code <= s.last + 1) next = code - 1;
        }
    }
    // The lower cards lack some end ranges and the small DC current ranges: autorange stops short.
    if (dmmType < 880 && (refusedBelow880(next) || (next >= 14 && next <= 17))) return code;
    return next;
}

} // namespace tolcore
