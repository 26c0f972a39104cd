// The run's records on a full disk, under a file-size limit and with a TERM signal while they are
// written: a record that could not be written whole makes the run an error that says so.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "batch_fixture.h"

namespace {

struct FullCase {
    const char* record; // as the summary line names it
    const char* full;   // the file that is put on /dev/full
    const char* named;  // the file the summary line names
    std::vector<std::string> options;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.record;
}

class RecordOnFullDisk : public Batch, public ::testing::WithParamInterface<FullCase> {};

TEST_P(RecordOnFullDisk, EndsTheRunInErrorAndNamesTheRecord) {
    const FullCase& c = GetParam();
    std::filesystem::create_symlink("/dev/full", dir / c.full);
    std::ofstream(dir / "r.json") << "old report\n";
    std::vector<std::string> args{"--run", "all"};
    for (const auto& o : c.options)
        args.push_back(o.starts_with("--") ? o : (dir / o).string());
    batch("P t_pass\nD display_matrix\n", args);
    EXPECT_EQ(exit_code, BATCH_ERROR) << err;
    const std::string lost = std::string("RECORDS INCOMPLETE: the ") + c.record + " \"" +
                             (dir / c.named).string() +
                             "\" could not be written whole (No space left on device)";
    EXPECT_NE(err.find(lost), std::string::npos) << err;
    EXPECT_NE(err.find("exit 2 (the run's records could not be written whole)\n"), std::string::npos) << err;
    // The steps themselves passed; only the records are at fault.
    EXPECT_NE(err.find("steps 2 passed, 0 failed, 0 errored"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.json.part"));
    if (std::string(c.full) == "r.json.part") {
        EXPECT_EQ(read_file(dir / "r.json"), "old report\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordOnFullDisk,
    ::testing::Values(FullCase{"log file", "run.log", "run.log", {"--log", "run.log"}},
                      FullCase{"summary file", "run.sum", "run.sum", {"--log", "run.log"}},
                      FullCase{"report file", "r.json.part", "r.json", {"--report", "r.json"}},
                      FullCase{"console file", "console.txt", "console.txt", {"--console", "console.txt"}}),
    [](const auto& info) {
        std::string name = info.param.record;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The limit of `ulimit -f` makes the kernel send SIGXFSZ, which would end the program with no
// summary; the program takes the failed write instead.
TEST(Program, FileSizeLimitGivesTheSummaryAndTwoNotTheSignal) {
    const auto dir = std::filesystem::temp_directory_path() / ("qvrlx-fsize-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Standard error goes to the pipe, which no file-size limit applies to.
    const std::string command =
        "ulimit -f 1; exec " + std::string(QVRLX_BIN) +
        " --headless --bench demo --dmm custom:bench --module PXI0::12::INSTR --run all"
        " --log " +
        (dir / "run.log").string() + " --report " + (dir / "r.json").string() + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        err.append(buffer, n);
    const int raw = pclose(pipe);
    const bool exited = WIFEXITED(raw);
    const int status = exited ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("RECORDS INCOMPLETE: the log file \"" + (dir / "run.log").string() +
                       "\" could not be written whole (File too large)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("exit 2 (the run's records could not be written whole)"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.json.part"));
    std::filesystem::remove_all(dir);
}

// TERM while the report is written: the report is finished, the summary line written and the run
// ends as stopped. The report's temporary file is a pipe here, so the signal arrives while the
// program is in the middle of writing it.
TEST_F(Batch, TermWhileTheReportIsWrittenFinishesItAndEndsStopped) {
    const auto fifo = dir / "r.json.part";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string report;
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        kill(getpid(), SIGTERM);
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(n));
        close(fd);
    });
    // Enough passes that the report outgrows the pipe's buffer: the writer waits for the reader.
    batch("P t_pass\n", {"--run", "P", "--loop", "1500", "--report", (dir / "r.json").string()});
    reader.join();
    EXPECT_EQ(exit_code, BATCH_STOPPED) << err;
    EXPECT_NE(err.find("qv-rlx: summary: steps 1500 passed"), std::string::npos) << err;
    EXPECT_NE(err.find("exit 3 (the run was stopped before its end)\n"), std::string::npos) << err;
    ASSERT_GT(report.size(), 65536u);
    EXPECT_EQ(nlohmann::json::parse(report)["summary"]["steps_passed"], 1500);
}

TEST_F(Batch, RepeatedConsoleLinesAreCountedNotRepeated) {
    script_step = [] {
        for (int i = 0; i < 5; ++i)
            MessagePopup("ERROR", "Nothing has been initialized");
        ConsoleWrite("map line\nmap line\nlast line\n");
        return 1;
    };
    batch("S t_script\n", {"--run", "S"});
    EXPECT_EQ(count_of(err, "[popup] ERROR | Nothing has been initialized -> ok\n"), 1) << err;
    EXPECT_NE(err.find("-> ok\n(the line above repeated 4 more times)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("map line\n(the line above repeated 1 more time)\nlast line\n"), std::string::npos)
        << err;
}

} // namespace
