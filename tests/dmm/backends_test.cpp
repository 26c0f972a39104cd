// The 34401A, Keithley and NI kinds against the bench's instruments: the commands each back-end
// sends at init, read, range and close (from the instruments' logs), the readings, the console
// lines and popups, and faults that end in status 2 within the time-out while the run goes on.
#include <chrono>
#include <cstdlib>

#include <unistd.h>

#include <fmt/format.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/hp34401a.h"
#include "dmm/measure_resistor.h"
#include "dmm_fixture.h"
#include "exec/ruv_eng.h"
#include "scpibench/scpibench.h"
#include "switchbench/bench.h"
#include "visa/visa.h"

extern "C" int qvnidmm_bench_log(char* text, int size);
extern "C" void qvnidmm_bench_clear_log();

namespace {

const char* const kHp = "TCPIP0::127.0.0.1::5025::SOCKET";
const char* const kKe = "ASRL1::INSTR";

std::string bench_with(const std::string& dmms) {
    return R"({"modules": [{"resource": "PXI0::10::INSTR", "model": "KM-101-1", "serial": "1", "revision": "1.0"}],
               "dmms": [)" +
           dmms + "]}";
}

std::string nidmm_log() {
    std::string text(8192, '\0');
    int n = qvnidmm_bench_log(text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::min<int>(n, 8191)));
    return text;
}

} // namespace

class Backends : public DmmFixture {
protected:
    void SetUp() override {
        setenv("QVRLX_VISA_LIBRARY", "builtin", 1);
        qvvisa::reset_backend();
        DmmFixture::SetUp();
    }
    void TearDown() override {
        if (dmm_initialized) close_DMM(nDmm);
        qvscpi::stop();
        DmmFixture::TearDown();
    }
    void use(int kind, const char* resource) {
        selectedDMM = kind;
        snprintf(DMM_resource, sizeof DMM_resource, "%s", resource);
        ui_headless::AddPopupRule("DMM Error", "ok");
        ui_headless::ClearPopupLog();
    }
    // What the instrument received; commands that need no reply may still be on their way, so
    // up to `expected` lines are waited for (two seconds at most).
    std::vector<std::string> sent(const char* resource, std::size_t expected = 0) {
        for (int i = 0; i < 200 && qvscpi::log(resource).size() < expected; ++i)
            usleep(10000);
        auto lines = qvscpi::log(resource);
        qvscpi::clear_log(resource);
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Backends, Hp34401CommandsReadingsAndRanges) {
    start(bench_with(
        R"({"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::5025::SOCKET", "time_scale": 0})"));
    use(DMM_KIND_HP34401, kHp);
    ASSERT_EQ(init_DMM(), 1);
    EXPECT_EQ(sent(kHp, 4), (Lines{"*CLS\r", "*IDN?", ":CONF:FRES 200.000000,MAX\r", "SYST:ERR?"}));
    EXPECT_NE(results().find("\nAgilent 34401A/34410A\nHEWLETT-PACKARD,34401A,0,11-5-2\n...done\n"),
              std::string::npos)
        << results();
    EXPECT_EQ(init_DMM(), 1); // already open: "...done" and nothing sent
    EXPECT_TRUE(sent(kHp).empty());

    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_EQ(v, 1e99); // the instrument's 9.9E+37 overload: no path is closed
    EXPECT_EQ(sent(kHp), (Lines{":INIT;:FETC?\r"}));

    EXPECT_EQ(autorange_DMM(nDmm, 1), 0);
    EXPECT_EQ(sent(kHp, 2), (Lines{":CONF:FRES DEF,DEF\r", "SYST:ERR?"})); // the 34401A knows no AUTO
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_GT(v, 1e3); // the adapter's identification resistor, in auto range
    EXPECT_LT(v, 1e35);
    EXPECT_EQ(autorange_DMM(nDmm, 0), 0);
    EXPECT_EQ(sent(kHp, 3), (Lines{":INIT;:FETC?\r", ":CONF:FRES 200.000000,MAX\r", "SYST:ERR?"}));

    ui_headless::AddPopupRule("Init DMM Error", "ok");
    EXPECT_EQ(setrange_DMM_HP34401(nDmm, 5), 2);
    EXPECT_EQ(popups().back(), "Init DMM Error | Set Function Range:Unknown Range");
    EXPECT_TRUE(sent(kHp).empty());

    EXPECT_EQ(close_DMM(nDmm), 1);
    EXPECT_EQ(dmm_initialized, 0);
}

TEST_F(Backends, Hp34401FaultsGiveStatusTwoWithinTheTimeOut) {
    start(bench_with(
        R"({"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::5025::SOCKET", "time_scale": 0})"));
    use(DMM_KIND_HP34401, kHp);
    ASSERT_EQ(init_DMM(), 1);
    ASSERT_EQ(viSetAttribute(static_cast<ViSession>(nDmm), VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    struct Case {
        qvscpi::Fault fault;
        int ms;
        const char* cause;
    };
    const Case cases[] = {
        {qvscpi::Fault::NoAnswer, 0, "no answer within 0.3 s"},
        {qvscpi::Fault::Garbage, 0, "the reply is not a reading"},
        {qvscpi::Fault::Nul, 0, "the reply is not a reading"},
        {qvscpi::Fault::Flood, 0, "the instrument sent a reply without end"},
        // bytes without end for far longer than the time-out: the reading still ends in time
        {qvscpi::Fault::Flood, 20000, "the instrument sent a reply without end"},
        {qvscpi::Fault::LateAnswer, 400, "no answer within 0.3 s"},
    };
    for (const auto& c : cases) {
        // Replies still on their way from the case before are dropped before the fault is set.
        usleep(200000);
        viFlush(static_cast<ViSession>(nDmm), VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
        qvscpi::set_fault(kHp, c.fault, c.ms);
        ui_headless::ClearPopupLog();
        const auto start = std::chrono::steady_clock::now();
        double v = 0;
        EXPECT_EQ(read_DMM(nDmm, &v), 2) << c.cause;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        EXPECT_EQ(popups(), (Lines{std::string("DMM Error | Read from DMM: ") + c.cause}));
        EXPECT_NE(results().find(std::string("\nDMM Read Error: ") + c.cause + "\n"), std::string::npos);
        qvscpi::set_fault(kHp, qvscpi::Fault::None);
        if (c.fault == qvscpi::Fault::LateAnswer) usleep(300000); // the late reply arrives, and is dropped
        // a flood still under way is dropped in bounded pieces until the instrument stops
        for (int i = 0; i < 100 && read_DMM(nDmm, &v) != 0; ++i)
            EXPECT_EQ(c.fault, qvscpi::Fault::Flood);
        EXPECT_EQ(read_DMM(nDmm, &v), 0) << c.cause;
        EXPECT_EQ(v, 1e99);
    }
    // a reply split across packets is one reading
    qvscpi::set_fault(kHp, qvscpi::Fault::Split, 20);
    EXPECT_EQ(autorange_DMM(nDmm, 1), 0);
    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_GT(v, 1e3);
    EXPECT_LT(v, 1e35);
    // a cut connection says so, and the next Initialize opens the instrument again
    qvscpi::set_fault(kHp, qvscpi::Fault::Cut);
    ui_headless::ClearPopupLog();
    EXPECT_EQ(read_DMM(nDmm, &v), 2);
    EXPECT_EQ(popups(), (Lines{"DMM Error | Read from DMM: the instrument closed the connection"}));
    EXPECT_EQ(dmm_initialized, 0);
    qvscpi::set_fault(kHp, qvscpi::Fault::None);
    ASSERT_EQ(init_DMM(), 1);
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
}

// STOP (and Ctrl-C or TERM, which press it) ends a read that waits for a silent instrument.
TEST_F(Backends, StopEndsAReadThatWaitsForTheInstrument) {
    start(bench_with(
        R"({"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::5025::SOCKET", "time_scale": 0})"));
    use(DMM_KIND_HP34401, kHp);
    ASSERT_EQ(init_DMM(), 1);
    qvscpi::set_fault(kHp, qvscpi::Fault::NoAnswer);
    static int calls;
    calls = 0;
    ui_headless::SetProcessEventsHook([] {
        if (++calls == 3) SDR = 1; // the operator presses STOP while the read waits
    });
    isRunning = 1;
    SDR = 0;
    const auto start = std::chrono::steady_clock::now();
    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), 2);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    isRunning = 0;
    SDR = 0;
    ui_headless::SetProcessEventsHook(nullptr);
    EXPECT_LT(took, 2.0); // the time-out is 10 s
    EXPECT_EQ(popups(), (Lines{"DMM Error | Read from DMM: stopped by the operator"}));
}

// The autorange form the identified instrument accepts, and its error queue read after
// configuring: an instrument that refuses the settings stops the step with its own error.
TEST_F(Backends, Hp34401AutorangeByModelAndTheErrorQueue) {
    struct Case {
        const char* model;
        const char* line;
    };
    for (const Case c : {Case{"34401A", ":CONF:FRES DEF,DEF\r"}, Case{"34410A", ":CONF:FRES AUTO,DEF\r"}}) {
        start(bench_with(
            fmt::format(R"({{"emulator": "{}", "resource": "{}", "time_scale": 0}})", c.model, kHp)));
        use(DMM_KIND_HP34401, kHp);
        ASSERT_EQ(init_DMM(), 1) << c.model;
        sent(kHp, 4);
        EXPECT_EQ(autorange_DMM(nDmm, 1), 0) << c.model;
        EXPECT_EQ(sent(kHp, 2), (Lines{c.line, "SYST:ERR?"}));
        close_DMM(nDmm);
        qvscpi::stop();
    }
    // a 34401A taken for a later model refuses AUTO, and the operator is told
    start(bench_with(fmt::format(R"({{"emulator": "34401A", "resource": "{}", "time_scale": 0}})", kHp)));
    use(DMM_KIND_HP34401, kHp);
    ui_headless::AddPopupRule("Init DMM Error", "ok");
    ASSERT_EQ(init_DMM(), 1);
    hp34401a_setIdentity(static_cast<ViSession>(nDmm), "Agilent Technologies,34410A,1,2");
    EXPECT_EQ(autorange_DMM(nDmm, 1), 2);
    EXPECT_EQ(popups(), (Lines{"Init DMM Error | Set Function AutoRange 4W Ohm: instrument error -224, "
                               "\"Illegal parameter value\""}));
}

TEST_F(Backends, Hp34401InitFailuresAreReported) {
    start(bench_with(""));
    ui_headless::AddPopupRule("Init DMM Error", "ok");
    use(DMM_KIND_HP34401, "TCPIP0::127.0.0.1::1::SOCKET");
    EXPECT_EQ(init_DMM(), 2);
    EXPECT_EQ(dmm_initialized, 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_NE(popups()[0].find("Init DMM Error | "), std::string::npos);
    EXPECT_NE(popups()[0].find("Connection refused"), std::string::npos) << popups()[0];
    use(DMM_KIND_HP34401, "TCPIP0::127.0.0.1::port::SOCKET");
    EXPECT_EQ(init_DMM(), 2);
    EXPECT_NE(popups()[0].find("the port \"port\" is not a number"), std::string::npos) << popups()[0];
}

TEST_F(Backends, KeithleyOverASerialLine) {
    start(bench_with(R"({"emulator": "2015", "resource": "ASRL1::INSTR", "time_scale": 0})"));
    use(DMM_KIND_KE2015, kKe);
    ASSERT_EQ(init_DMM(), 1) << (popups().empty() ? "" : popups()[0]);
    const std::string configure = ":SENS:FUNC 'FRES';:SENS:FRES:NPLC 1;:SENS:FRES:DIG 5;:SENS:FRES:AVER:STAT "
                                  "OFF;:SENS:FRES:AVER:COUN 1;";
    EXPECT_EQ(sent(kKe, 5), (Lines{"*IDN?", "*RST;*CLS;:INIT:CONT OFF;:TRIG:SOUR IMM;:FORM:ELEM READ",
                                   "*IDN?", configure + ":SENS:FRES:RANG 200", "SYST:ERR?"}));
    EXPECT_NE(
        results().find(
            "\nKeithley Series 2000\n\nKEITHLEY INSTRUMENTS INC.,MODEL 2015,1234567,B13 /A02\n...done\n"),
        std::string::npos)
        << results();
    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_EQ(v, 1e99);
    EXPECT_EQ(sent(kKe), (Lines{":READ?"}));
    EXPECT_EQ(autorange_DMM(nDmm, 1), 0);
    EXPECT_EQ(sent(kKe, 2), (Lines{configure + ":SENS:FRES:RANG:AUTO ON", "SYST:ERR?"}));
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_GT(v, 1e3);
    EXPECT_LT(v, 1e35);
    // the instrument understood everything
    int vi = nDmm;
    EXPECT_EQ(viSetAttribute(static_cast<ViSession>(vi), VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    qvscpi::set_fault(kKe, qvscpi::Fault::NoAnswer);
    ui_headless::ClearPopupLog();
    EXPECT_EQ(read_DMM(nDmm, &v), 2);
    EXPECT_EQ(popups(), (Lines{"DMM Error | Read from DMM: no answer within 0.3 s"}));
    qvscpi::set_fault(kKe, qvscpi::Fault::None);
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_EQ(close_DMM(nDmm), 1);
    // the line is free again
    ASSERT_EQ(init_DMM(), 1);
}

TEST_F(Backends, NiApertureByModelAndTheOverRangeWarning) {
    struct Case {
        const char* model;
        const char* line;     // on the console
        const char* aperture; // the call, "" for none
    };
    const Case cases[] = {
        {"4065", "\nAperture Time 0.100000s\n", "niDMM_SetAttributeViReal64(1250321,0.1)"},
        {"4070", "\nAperture Time 0.001000s\n", "niDMM_SetAttributeViReal64(1250321,0.001)"},
        {"4060", "\nNO apperture time setting available\n", ""},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string bench =
            bench_with(fmt::format(R"({{"nidmm": "{}", "resource": "Dev1"}})", c.model));
        if (first) {
            start(bench);
        } else {
            ASSERT_EQ(qvbench::load_text(bench), "");
        }
        first = false;
        use(DMM_KIND_NI4070, "Dev1");
        clear_results();
        qvnidmm_bench_clear_log();
        ASSERT_EQ(init_DMM(), 1) << results();
        EXPECT_NE(results().find(std::string("\nNI PXI-") + c.model + "\nDriver Revision "),
                  std::string::npos);
        EXPECT_NE(results().find(c.line), std::string::npos) << results();
        const std::string log = nidmm_log();
        EXPECT_NE(
            log.find("niDMM_init(Dev1,1,1)\nniDMM_GetAttributeViString(1050512,256)\n"
                     "niDMM_GetAttributeViString(1050551,256)\nniDMM_ConfigureMeasurement(101,200,0.001)\n"
                     "niDMM_SetAttributeViReal64(1250333,50)\n"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("1250321") != std::string::npos, *c.aperture != '\0') << log;
        if (*c.aperture) {
            EXPECT_NE(log.find(c.aperture), std::string::npos) << log;
        }
        EXPECT_NE(log.find("niDMM_SetAttributeViInt32(1250332,1)\n"), std::string::npos);

        double v = 0;
        EXPECT_EQ(read_DMM(nDmm, &v), 1); // over range is a warning: 1e99, status 1
        EXPECT_EQ(v, 1e99);
        qvnidmm_bench_clear_log();
        EXPECT_EQ(autorange_DMM(nDmm, 1), 0);
        EXPECT_EQ(read_DMM(nDmm, &v), 0);
        EXPECT_GT(v, 1e3);
        EXPECT_EQ(autorange_DMM(nDmm, 0), 0);
        EXPECT_EQ(close_DMM(nDmm), 1);
        EXPECT_EQ(nidmm_log(), "niDMM_SetAttributeViReal64(1250002,-1)\nniDMM_GetAttributeViReal64(1250002)\n"
                               "niDMM_Read(-1)\nniDMM_SetAttributeViReal64(1250002,-2)\n"
                               "niDMM_ConfigureMeasurementAbsolute(101,200,0.01)\n"
                               "niDMM_GetAttributeViReal64(1250002)\nniDMM_Abort()\nniDMM_close()\n");
    }
    // a resource the bench does not have fails the first step
    ui_headless::AddPopupRule("Init DMM Error", "ok");
    use(DMM_KIND_NI4070, "Dev9");
    clear_results();
    EXPECT_EQ(init_DMM(), 2);
    EXPECT_EQ(popups(), (Lines{"Init DMM Error | Initialization"}));
    EXPECT_NE(results().find("The resource is not on the virtual bench.\nInit DMM Error\n"),
              std::string::npos)
        << results();
}
