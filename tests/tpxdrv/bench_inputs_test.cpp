// Both DMM families read fixed inputs from a bench file, through the exports a program calls:
// tolvex directly and tolpix through tolwrap, all in one process. Each input of the bench goes to one
// card of each family; every function group is read on it, both families side by side where they
// share the group.
#include "bench.h"
#include "tolpix/tolpix_table.h"
#include "tolvex/tolvex.h"
#include "tolvex/tolvex_further.h"
#include "tolvex/tolvex_measure.h"
#include "tolwrap/tolwrap.h"
#include "tpx_bench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>
#include <string>
#include <unistd.h>

namespace {

// Platinum RTD resistance by IEC 60751 (Callendar-Van Dusen, A, B and C of the standard).
double iec60751(double r0, double t) {
    // Example from the code: iec60751(100, 100) = 100 * (1 + 0.39083 - 0.005775) = 138.5055 ohms,
    // the value the Pt100AsResistance case expects to read back as plain resistance.
    constexpr double A = 3.9083E-3, B = -5.775E-7, C = -4.183E-12;
    double r = 1 + A * t + B * t * t;
    // The C term is added only below zero; for t = -100 it adds -4.183e-12 * (-200) * (-1e6) =
    // -8.366e-4, so iec60751(100, -100) comes to about 60.2558 ohms.
    if (t < 0) r += C * (t - 100) * t * t * t;
    return r0 * r;
}

// The bench's inputs; each one is wired to DMM number `index` of both families.
enum Input { Ohms150, Volts, AcVolts, Amps10m, Amps1u, Capacitor, Inductor, Pt100Cold, Pt100Hot, Pt1000 };
// Must equal the number of Input enumerators: the bench loop, the per-family card count that
// populateBench must return and the init and terminate loops all use it.
constexpr int kInputs = 10;

// Gives the JSON object for the quantity on input `input`; any index past Pt100Hot falls to the
// default, which is the Pt1000 at 300 degrees.
std::string inputJson(int input) {
    switch (input) {
    case Ohms150:
        return R"({"resistance": 150})";
    case Volts:
        return R"({"dc_volts": 1.25})";
    case AcVolts:
        return R"({"ac_volts": 1.5, "frequency": 400})";
    case Amps10m:
        return R"({"current": 0.01})";
    case Amps1u:
        return R"({"current": 1e-6})";
    case Capacitor:
        return R"({"capacitance": 47e-9, "parallel_r": 2.5e6})";
    case Inductor:
        return R"({"inductance": 4.7e-3, "q": 12})";
    case Pt100Cold:
        // std::to_string writes six decimals, so the RTD resistances reach the bench rounded to a
        // millionth of an ohm, well inside check()'s tolerance.
        return "{\"resistance\": " + std::to_string(iec60751(100, -100)) + "}";
    case Pt100Hot:
        return "{\"resistance\": " + std::to_string(iec60751(100, 100)) + "}";
    default:
        return "{\"resistance\": " + std::to_string(iec60751(1000, 300)) + "}";
    }
}

// Chooses which of the Family reading exports check() calls for a case.
enum class Reader { Value, Frequency, Q, ParallelR };

// One family's side of a case: a function-range code (-1: the family has no such group), the RTD's
// r0 when the code is an RTD curve, and what it reads.
struct Side {
    // Passed straight to setFuncRange when group is negative; otherwise code - group is the range
    // index given to setRange.
    int code = -1;
    double r0 = 0;
    double expect = 0;
    // When set, the read must return the family's overRange status, and expect is kOver.
    bool over = false;
    int group = -1; // for a code that is only reached by its group and range index
};

// A side left as {} keeps code -1, so check() skips that family for the case.
struct Case {
    const char* name;
    Input input;
    Reader reader;
    Side a, b;
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The reading the cases expect alongside an over-range status.
constexpr double kOver = 1e12;

// clang-format off
const Case kCases[] = {
    // name                      input      reader              family A {code, r0, value}  family B
    {"FourWire300Ohm",           Ohms150,   Reader::Value,      {23, 0, 150},              {17, 0, 150}},
    {"TwoWire3kOhm",             Ohms150,   Reader::Value,      {31, 0, 0.15},             {23, 0, 0.15}},
    {"FourWire30OhmOverRange",   Ohms150,   Reader::Value,      {22, 0, kOver, true},      {16, 0, kOver, true}},
    {"InternalSensor",           Ohms150,   Reader::Value,      {43, 0, 35},               {56, 0, 35}},
    {"DcVolts2V",                Volts,     Reader::Value,      {1, 0, 1.25},              {1, 0, 1.25}},
    {"DcVolts20V",               Volts,     Reader::Value,      {2, 0, 1.25},              {2, 0, 1.25}},
    {"DcMillivoltsOverRange",    Volts,     Reader::Value,      {0, 0, kOver, true},       {0, 0, kOver, true}},
    {"AcVolts2V",                AcVolts,   Reader::Value,      {6, 0, 1.5},               {5, 0, 1.5}},
    {"AcVolts20V",               AcVolts,   Reader::Value,      {7, 0, 1.5},               {6, 0, 1.5}},
    {"AcFrequency",              AcVolts,   Reader::Frequency,  {6, 0, 400},               {5, 0, 400}},
    {"DcCurrent30mA",            Amps10m,   Reader::Value,      {19, 0, 10},               {9, 0, 10}},
    {"DcCurrent300mA",           Amps10m,   Reader::Value,      {20, 0, 10},               {10, 0, 10}},
    {"DcCurrentAmps",            Amps10m,   Reader::Value,      {21, 0, 0.01},             {11, 0, 0.01}},
    {"DcCurrent3mAOverRange",    Amps10m,   Reader::Value,      {18, 0, kOver, true},      {8, 0, kOver, true}},
    {"DcCurrentSingle30mA",      Amps10m,   Reader::Value,      {74, 0, 10},               {}},
    {"DcCurrentSingle2mA",       Amps10m,   Reader::Value,      {98, 0, 10},               {}},
    {"AcCurrent30mA",            Amps10m,   Reader::Value,      {11, 0, 10},               {13, 0, 10}},
    {"DcCurrentMicroamps",       Amps1u,    Reader::Value,      {15, 0, 1},                {8, 0, 0.001}},
    {"DcCurrent24uA",            Amps1u,    Reader::Value,      {16, 0, 1},                {}},
    {"DcCurrent240uA",           Amps1u,    Reader::Value,      {17, 0, 1},                {}},
    {"DcCurrentNanoampsOver",    Amps1u,    Reader::Value,      {14, 0, kOver, true},      {}},
    {"LowCurrent2uA",            Amps1u,    Reader::Value,      {66, 0, 1},                {}},
    {"LowCurrent24uA",           Amps1u,    Reader::Value,      {67, 0, 1},                {}},
    {"Capacitance100nF",         Capacitor, Reader::Value,      {46, 0, 47},               {37, 0, 47}},
    {"AcCapacitance330nF",       Capacitor, Reader::Value,      {83, 0, 47},               {68, 0, 47, false, 67}},
    {"AcCapacitanceParallelR",   Capacitor, Reader::ParallelR,  {83, 0, 2.5e6},            {68, 0, 2.5e6, false, 67}},
    {"InductanceMillihenries",   Inductor,  Reader::Value,      {71, 0, 4.7},              {60, 0, 4.7}},
    {"InductorQ",                Inductor,  Reader::Q,          {71, 0, 12},               {60, 0, 12}},
    {"Pt100BelowZero",           Pt100Cold, Reader::Value,      {52, 100, -100},           {43, 100, -100}},
    {"Pt100",                    Pt100Hot,  Reader::Value,      {52, 100, 100},            {43, 100, 100}},
    {"Pt100AsResistance",        Pt100Hot,  Reader::Value,      {23, 0, 138.5055},         {17, 0, 138.5055}},
    {"Pt1000",                   Pt1000,    Reader::Value,      {52, 1000, 300},           {43, 1000, 300}},
};
// clang-format on

void quietBox(int, const char*, const char*) {}

// Function-pointer table that lets check() run the same steps against family A's direct exports
// and family B's tolwrap exports.
struct Family {
    int (*setFuncRange)(int, int);
    int (*setFunction)(int, int);
    int (*setRange)(int, int);
    int (*setRtd)(int, double);
    int (*read)(int, double*);
    int (*frequency)(int, double*);
    int (*q)(int, double*);
    int (*parallelR)(int, double*);
    // Family A reports over range as 116, family B as -3.
    int overRange; // the status of an over-range reading
};

const Family kFamilyA{DMMSetFuncRange,  DMMSetFunction,   DMMSetRange,   DMMSetRTD, DMMRead,
                      DMMReadFrequency, DMMReadInductorQ, DMMGetACCapsR, 116};
const Family kFamilyB{_twDMMSetFuncRange,  _twDMMSetFunction, _twDMMSetRange,
                      _twDMMSetRTD,        _twDMMRead,        _twDMMReadFrequency,
                      _twDMMReadInductorQ, _twDMMGetACCapsR,  -3};

class BenchInputs : public testing::TestWithParam<Case> {
protected:
    // Runs once per process before any case: virtual time and calendar, and an emptied virtual
    // bus, are set up before the bench adds its cards.
    static void SetUpTestSuite() {
        qvclock::UseVirtualTime(true);
        qvclock::SetVirtualCalendar(2024, 1, 10);
        qvpci::UseVirtualBus(true);
        qvpci::ClearVirtualBus();
        // ctest runs each case in a process of its own, several at once: each needs its own files.
        dir() =
            std::filesystem::path(testing::TempDir()) / ("tpxdrv_bench_inputs_" + std::to_string(getpid()));
        // Clears anything left in the directory by an earlier process with the same pid.
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(dir());
        // The environment variable is set to the per-process directory before any card is
        // populated or initialised.
        setenv("QVRLX_CAL_DIR", dir().c_str(), 1);
        // Both message-box hooks go to a function that does nothing.
        TvxSetMessageBoxHook(quietBox);
        TpxSetMessageBoxHook(quietBox);

        // Each input i adds two entries: a family A card, type 880, card_id 4660 + i, and a family
        // B card, type 830, card_id 4400 + i, both carrying the same input object; for i = 0 that
        // is 4660 and 4400.
        std::string bench = R"({"dmms": [)";
        for (int i = 0; i < kInputs; ++i) {
            const std::string input = inputJson(i);
            bench += (i ? ", " : "") +
                     std::string(R"({"family": "A", "type": 880, "eeprom": "calibrated", )") +
                     R"("card_id": )" + std::to_string(4660 + i) + R"(, "input": )" + input + "}, " +
                     R"({"family": "B", "type": 830, "card_id": )" + std::to_string(4400 + i) +
                     R"(, "input": )" + input + "}";
        }
        bench += "]}";
        const auto file = dir() / "bench.json";
        std::ofstream(file) << bench;
        std::string error;
        // Each family's populate step must find one card per input; its error text is shown if
        // not.
        ASSERT_EQ(tvxsim::populateBench(file.string(), error), kInputs) << error;
        ASSERT_EQ(tpxsim::populateBench(file.string(), error), kInputs) << error;
        for (int n = 0; n < kInputs; ++n) {
            // Every slot 0..9 of both families is initialised once here, and the cases reuse the
            // open cards.
            ASSERT_EQ(DMMInit(n, "C:\\tvxcal.dat"), 0) << n;
            ASSERT_EQ(_twDMMInit(n, "C:\\vxcacal.dat"), 0) << n;
        }
    }

    // Terminates every slot of both families, then clears the bus, unhooks the message boxes and
    // deletes the directory.
    static void TearDownTestSuite() {
        for (int n = 0; n < kInputs; ++n) {
            DMMTerminate(n);
            _twDMMTerminate(n);
        }
        qvpci::ClearVirtualBus();
        TvxSetMessageBoxHook(nullptr);
        TpxSetMessageBoxHook(nullptr);
        std::filesystem::remove_all(dir());
    }

    // A function-local static lets the static set-up and tear-down share the path.
    static std::filesystem::path& dir() {
        static std::filesystem::path d;
        return d;
    }

    // Example: AcCapacitance330nF on family B has group 67 and code 68, so it calls
    // setFunction(67) and then setRange(1); family A's code 83 goes to setFuncRange(83).
    static void check(const Family& f, const Side& side, int nDmm, Reader reader) {
        if (side.code < 0) return;
        if (side.group < 0) {
            ASSERT_EQ(f.setFuncRange(nDmm, side.code), 0);
        } else {
            ASSERT_EQ(f.setFunction(nDmm, side.group), 0);
            ASSERT_EQ(f.setRange(nDmm, side.code - side.group), 0);
        }
        // Only RTD cases carry r0 > 0; the curve is set after the function is chosen.
        if (side.r0 > 0) {
            ASSERT_EQ(f.setRtd(nDmm, side.r0), 0);
        }
        // -99 matches no expected value, so a read that leaves v unwritten fails the check.
        double v = -99;
        int status = 0;
        switch (reader) {
        case Reader::Value:
            status = f.read(nDmm, &v);
            break;
        case Reader::Frequency:
            status = f.frequency(nDmm, &v);
            break;
        case Reader::Q:
            status = f.q(nDmm, &v);
            break;
        case Reader::ParallelR:
            status = f.parallelR(nDmm, &v);
            break;
        }
        EXPECT_EQ(status, side.over ? f.overRange : 0);
        // Tolerance is 1e-4 of the expected value plus 1e-6: 0.015001 for 150, 1e8 for kOver, 1e-6
        // for 0.
        EXPECT_NEAR(v, side.expect, std::fabs(side.expect) * 1e-4 + 1e-6);
    }
};

// The input number doubles as the DMM slot on both families, since input i is wired to card i of
// each.
TEST_P(BenchInputs, BothFamiliesReadTheInputOnTheGroup) {
    const Case& c = GetParam();
    {
        SCOPED_TRACE("family A");
        check(kFamilyA, c.a, c.input, c.reader);
    }
    {
        SCOPED_TRACE("family B");
        check(kFamilyB, c.b, c.input, c.reader);
    }
}

// Each case's name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Groups, BenchInputs, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
