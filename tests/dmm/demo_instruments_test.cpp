// Each instrument of the demo bench measures a bench module end to end: the program, run as the
// README shows, passes every verdict of the KM-247 with it.
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "test_name.h"

class DemoInstruments : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoInstruments, PassEveryVerdictOfTheDemoModule) {
    const ProgramRun run = run_program(std::string("--headless --bench demo --dmm '") + GetParam() +
                                           "' --module KM-247 --run all",
                                       "QVRLX_VISA_LIBRARY=builtin");
    const std::string& out = run.out;
    EXPECT_EQ(run.exit_code, 0) << out.substr(0, 3000) << run.err.substr(0, 3000);
    EXPECT_NE(out.find("PASS"), std::string::npos);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
    EXPECT_NE(out.find("...done"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, DemoInstruments,
    ::testing::Values("hp34401:TCPIP0::127.0.0.1::5025::SOCKET", "hp34401:TCPIP0::127.0.0.1::5026::SOCKET",
                      "ke20xx:ASRL1::INSTR", "ni:Dev1", "hp34401:TCPIP0::127.0.0.1::inst0::INSTR",
                      "hp34401:TCPIP0::127.0.0.1::hislip0::INSTR", "hp34401:TCPIP0::127.0.0.2::inst0::INSTR",
                      "hp34401:TCPIP0::127.0.0.3::hislip0::INSTR",
                      "hp34401:TCPIP0::127.0.0.4::hislip0::INSTR", "hp34401:TCPIP0::127.0.0.5::inst0::INSTR"),
    name_by_text);
