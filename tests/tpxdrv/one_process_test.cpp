// Both DMM families in one process: tolvex and, through tolwrap, tolpix export the same names;
// each call must reach its own family. Checked by results and by the dynamic linker's own account
// of its bindings (LD_DEBUG=bindings, in a child run of this test program).
#include "bench.h"
#include "tolvex/tolvex.h"
#include "tolvex/tolvex_measure.h"
#include "tolwrap/tolwrap.h"
#include "tpx_bench.h"
#include "tpx_card.h"
#include "tvx_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string text(int (*errString)(int, char*, int), int code) {
    char buf[100] = {};
    const int n = errString(code, buf, 100);
    return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

void quietBox(int, const char*, const char*) {}

} // namespace

TEST(OneProcess, BothFamiliesAnswerEachForItself) {
    qvclock::UseVirtualTime(true);
    qvclock::SetVirtualCalendar(2024, 1, 10);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    const auto dir = std::filesystem::path(::testing::TempDir()) / "tpx_one_process";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("QVRLX_CAL_DIR", dir.c_str(), 1);
    TvxSetMessageBoxHook(quietBox);

    EXPECT_EQ(text(DMMErrString, -3), "Uninitialized");
    EXPECT_EQ(text(_twDMMErrString, -3), "Overrange");

    // One card of each family on the bus.
    tvxsim::TvxCardConfig a;
    a.type = 880;
    a.cardId = 4660;
    const std::string record = tvxsim::calibratedRecord(4660, 880);
    a.eeprom.assign(record.begin(), record.end());
    a.eeprom.push_back(0);
    auto tvx = std::make_shared<tvxsim::TvxCard>(a);
    qvpci::AttachVirtualCard(tvx);
    tpxsim::BenchCard b;
    b.calDate = "01/02/2024";
    std::shared_ptr<tpxsim::TpxMcuState> mcu;
    qvpci::AttachVirtualCard(tpxsim::makeTpxCard(b.config, mcu));
    std::string error;
    ASSERT_TRUE(tpxsim::supplyCalRecord((dir / "vxcacal.dat").string(), b, error)) << error;

    // Each family sees one card: its own.
    EXPECT_EQ(DMMInit(1, "C:\\tvxcal.dat"), -22);
    EXPECT_EQ(_twDMMInit(1, "C:\\vxcacal.dat"), -46);
    EXPECT_EQ(DMMInit(0, "C:\\tvxcal.dat"), 0);
    EXPECT_EQ(_twDMMInit(0, "C:\\vxcacal.dat"), 0);
    EXPECT_EQ(DMMGetType(0), 880);
    EXPECT_EQ(_twDMMGetType(0), 830);
    EXPECT_EQ(DMMGetID(0), 4660);
    EXPECT_EQ(_twDMMGetID(0), b.config.cardId);
    double va = 0, vb = 0;
    EXPECT_EQ(DMMGetVer(0, &va), 0);
    EXPECT_EQ(_twDMMGetVer(0, &vb), 0);
    EXPECT_EQ(va, 1.32);
    EXPECT_EQ(vb, 2.0);
    // A family B code means nothing to family A and the other way round.
    EXPECT_EQ(DMMSetFuncRange(0, 17), 0);
    EXPECT_EQ(_twDMMSetFuncRange(0, 34), 0);
    EXPECT_EQ(mcu->funcRange, 34);
    EXPECT_EQ(DMMTerminate(0), 1);
    EXPECT_EQ(_twDMMIsInitialized(0), 1); // family B's session is untouched
    EXPECT_EQ(_twDMMTerminate(0), 1);

    qvpci::ClearVirtualBus();
    TvxSetMessageBoxHook(nullptr);
    std::filesystem::remove_all(dir);
}

// The dynamic linker's bindings of a run of the test above: every unprefixed DMM name the
// program calls binds to tolvex under TOLVEX_1, tolwrap binds to tolpix under TOLPIX_1, and no
// binding crosses from one family into the other.
TEST(OneProcess, DynamicLinkerBindsEachNameToItsFamily) {
    if (std::getenv("TPX_BINDINGS_CHILD")) GTEST_SKIP() << "inside the child run";
    const auto dir = std::filesystem::path(::testing::TempDir()) / "tpx_bindings";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "TPX_BINDINGS_CHILD=1 LD_BIND_NOW= LD_DEBUG=bindings LD_DEBUG_OUTPUT='" +
                            (dir / "ld").string() + "' '" + exe +
                            "' --gtest_filter=OneProcess.BothFamiliesAnswerEachForItself > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    std::vector<std::string> lines;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);)
            if (line.find("binding file") != std::string::npos) lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty());
    auto file = [](const std::string& l, const char* lib) {
        const auto to = l.find(" to ");
        return l.substr(0, to).find(lib) != std::string::npos;
    };
    auto target = [](const std::string& l, const char* lib) {
        const auto to = l.find(" to ");
        return to != std::string::npos && l.substr(to).find(lib) != std::string::npos;
    };
    int programToTvx = 0, programToWrap = 0, wrapToPix = 0;
    for (const auto& l : lines) {
        const bool fromProgram = file(l, "tpxdrv_one_process_tests");
        if (fromProgram && l.find("symbol `DMM") != std::string::npos) {
            EXPECT_TRUE(target(l, "libtolvex.so") && l.find("[TOLVEX_1]") != std::string::npos) << l;
            ++programToTvx;
        }
        if (fromProgram && l.find("symbol `_tw") != std::string::npos) {
            EXPECT_TRUE(target(l, "libtolwrap.so")) << l;
            ++programToWrap;
        }
        if (file(l, "libtolwrap.so") && target(l, "libtolpix.so")) {
            EXPECT_NE(l.find("[TOLPIX_1]"), std::string::npos) << l;
            ++wrapToPix;
        }
        EXPECT_FALSE(file(l, "libtolwrap.so") && target(l, "libtolvex.so")) << l;
        EXPECT_FALSE(file(l, "libtolpix.so") && target(l, "libtolvex.so")) << l;
        EXPECT_FALSE(file(l, "libtolvex.so") && (target(l, "libtolpix.so") || target(l, "libtolwrap.so")))
            << l;
        EXPECT_FALSE(fromProgram && target(l, "libtolpix.so")) << l;
    }
    EXPECT_GE(programToTvx, 6);
    EXPECT_GE(programToWrap, 6);
    EXPECT_GE(wrapToPix, 1);
    std::filesystem::remove_all(dir);
}
