// The program run in batch mode through each in-house card on a bench whose KORA has faulty
// relays: each kind catches them, with the same verdicts as the bench's plug-in DMM (the last case).
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "program_run.h"
#include "test_name.h"

namespace {

constexpr const char* kFaultyBench = R"({"modules": [
  {"resource": "PXI0::10::INSTR", "model": "KM-247-2-x8", "serial": "472001", "revision": "2.1",
   "daughter_cards": 1,
   "faults": [{"kind": "welded", "subunit": 1, "row": 3, "column": 5},
              {"kind": "open", "subunit": 1, "row": 6, "column": 12}]}],
 "dmms": [{"family": "A", "card_id": 4660, "type": 880, "eeprom": "calibrated"},
          {"family": "B", "card_id": 4400, "type": 830}]})";

class InhouseRun : public ::testing::TestWithParam<const char*> {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("qvrlx-inhouse-run-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "bench.json") << kFaultyBench;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

std::string summary_of(const std::string& err) {
    const auto at = err.rfind("qv-rlx: summary: ");
    return at == std::string::npos ? "" : err.substr(at);
}

} // namespace

TEST_P(InhouseRun, CatchesTheInjectedRelayFaults) {
    const ProgramRun run = run_program(std::string("--headless --bench ") + (dir / "bench.json").string() +
                                           " --dmm " + GetParam() + " --module KM-247 --run all",
                                       "QVRLX_CAL_DIR=" + (dir / "cal").string());
    EXPECT_EQ(run.exit_code, 1) << run.err.substr(0, 4000);
    EXPECT_NE(summary_of(run.err).find(
                  "steps 4 passed, 1 failed, 0 errored, 0 not run; verdicts 375 passed, 2 failed;"),
              std::string::npos)
        << summary_of(run.err);
    // The welded crosspoint conducts where it must be open; the open one does not close.
    EXPECT_NE(run.out.find("OPEN 1st contact DC1  3-(5):4-5  (Xoffset:5)\n********** FAIL **********\n"),
              std::string::npos);
    EXPECT_NE(run.out.find(" CLOSE DC1 (Y-X:Y-X) 5-12:6-12  (Xoffset:12)\n********** FAIL **********\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InhouseRun, ::testing::Values("kd473:0", "kd837:0", "custom:bench"),
                         name_by_text);
