// Each instrument of the demo bench measures a bench module end to end: the program, run as the
// README shows, passes every verdict of the KM-247 with it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class DemoInstruments : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoInstruments, PassEveryVerdictOfTheDemoModule) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("qvrlx-demo-dmm-" + std::to_string(getpid()) + "-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const std::string command =
        std::string("QVRLX_VISA_LIBRARY=builtin ") + QVRLX_BIN + " --headless --bench demo --dmm '" +
        GetParam() + "' --module KM-247 --run all >" + base.string() + ".out 2>" + base.string() + ".err";
    const int raw = std::system(command.c_str());
    const std::string out = read_file(base.string() + ".out"), err = read_file(base.string() + ".err");
    std::filesystem::remove(base.string() + ".out");
    std::filesystem::remove(base.string() + ".err");
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << out.substr(0, 3000) << err.substr(0, 3000);
    EXPECT_NE(out.find("PASS"), std::string::npos);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
    EXPECT_NE(out.find("...done"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Resources, DemoInstruments,
                         ::testing::Values("hp34401:TCPIP0::127.0.0.1::5025::SOCKET",
                                           "hp34401:TCPIP0::127.0.0.1::5026::SOCKET", "ke20xx:ASRL1::INSTR",
                                           "ni:Dev1"));
