// The whole path on the virtual bench: a relay whose contact wears run after run is recorded in
// the history, warned about on the run where its rise crosses the threshold (never before, and
// never by changing a verdict), and a run whose database is gone waits in the spool.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

class WearingRelay : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qvrlx-wear-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Channel 7 of bank 1 wears by 0.2 ohm a run; its path is judged in a 97..103 ohm window.
        std::ofstream(dir / "bench.json")
            << R"({"modules": [{"resource": "PXI1::11::INSTR", "model": "KM-101-1",
            "serial": "1001", "revision": "A", "faults": [{"kind": "high", "subunit": 1, "channel": 7,
            "ohms": 0.05, "ohms_per_run": 0.2}]}], "dmms": [{"kind": "bench"}]})";
        std::ofstream(dir / "mux.ruv")
            << "Initialize init_instruments\nMux_Bank1 scan_mux_bank1\n"
               "Fault_Summary display_matrix\nClose_Instruments close_instruments\n";
        history = "sqlite:" + (dir / "history.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Outcome run(int number, const std::string& extra) {
        const auto base = dir / fmt::format("run{}", number);
        const std::string cmd = fmt::format(
            "XDG_DATA_HOME={} QVRLX_BENCH_RUN={} {} --headless --testlist {} --bench {} --dmm custom:bench "
            "--module KM-101-1 --run all {} >{}.out 2>{}.err",
            dir.string(), number, QVRLX_BIN, (dir / "mux.ruv").string(), (dir / "bench.json").string(), extra,
            base.string(), base.string());
        const int rc = std::system(cmd.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(base.string() + ".out"),
                read_file(base.string() + ".err")};
    }

    std::filesystem::path dir;
    std::string history;
};

TEST_F(WearingRelay, WarnedOnTheRunWhereTheRiseCrossesTheThresholdAndNotBefore) {
    // Baseline: the median of runs 1 to 3 (run 2); a quarter of the margin to 103 ohm is about
    // 0.67 ohm, crossed by the rise of 0.8 ohm in run 6.
    for (int n = 1; n <= 6; ++n) {
        const auto report = dir / fmt::format("run{}.json", n);
        const Outcome o = run(n, "--history " + history + " --exit-on-drift --report " + report.string());
        const bool warned = o.out.find("RELAY DRIFT WARNINGS") != std::string::npos;
        if (n < 6) {
            EXPECT_EQ(o.status, 0) << "run " << n << "\n" << o.err;
            EXPECT_FALSE(warned) << "run " << n << " warned too early:\n"
                                 << o.out.substr(o.out.find("RELAY DRIFT"));
            continue;
        }
        EXPECT_EQ(o.status, 4) << o.err;
        ASSERT_TRUE(warned) << o.out;
        const std::string block = o.out.substr(o.out.find("RELAY DRIFT WARNINGS"));
        EXPECT_NE(block.find("BANK1 K7"), std::string::npos) << block;
        EXPECT_NE(block.find("limit 103.00 Ohm"), std::string::npos) << block;
        EXPECT_NE(o.err.find("drifting relays: BANK1 K7"), std::string::npos) << o.err;
        // The verdicts are the Parts' own: every one passed, none failed.
        EXPECT_NE(o.err.find("0 failed; faulty relays: none"), std::string::npos) << o.err;
        // The report shows the relay drifting, decided by the verdicts on its path.
        const auto doc = nlohmann::json::parse(read_file(report));
        EXPECT_EQ(doc["summary"]["drifting_relays"], nlohmann::json::array({"BANK1 K7"}));
        EXPECT_EQ(doc["summary"]["faulty_relays"], nlohmann::json::array());
        for (const auto& r : doc["fault_map"]["relays"]) {
            if (r["label"] != "BANK1 K7") continue;
            EXPECT_EQ(r["class"], "drifting");
            ASSERT_TRUE(r.contains("deciding")) << r.dump();
            EXPECT_NE(r["deciding"][0].get<std::string>().find("PASS"), std::string::npos) << r.dump();
        }
    }
    // Without the option the same run exits as its verdicts say.
    EXPECT_EQ(run(7, "--history " + history).status, 0);

    const std::string list = fmt::format("{} history --history {} --serial 1001 >{} 2>&1", QVRLX_BIN, history,
                                         (dir / "list.txt").string());
    ASSERT_EQ(std::system(list.c_str()), 0);
    const std::string listed = read_file(dir / "list.txt");
    std::size_t runs = 0;
    for (std::size_t at = listed.find("KM-101-1"); at != std::string::npos;
         at = listed.find("KM-101-1", at + 1))
        ++runs;
    EXPECT_EQ(runs, 7u) << listed;
}

// The run waits for its own database: a flush to another history leaves it and says how to send it.
TEST_F(WearingRelay, ARunWhoseDatabaseIsGoneKeepsItsVerdictAndWaitsForThatDatabase) {
    const std::string gone = fmt::format("postgresql:///gone?host={}&connect_timeout=2", dir.string());
    const Outcome o = run(1, "--history '" + gone + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("waits in the spool"), std::string::npos) << o.err;
    const auto flush = [&](const std::string& to) {
        return std::system(fmt::format("XDG_DATA_HOME={} {} history --history '{}' --flush >{} 2>&1",
                                       dir.string(), QVRLX_BIN, to, (dir / "flush.txt").string())
                               .c_str());
    };
    ASSERT_EQ(flush(history), 0) << read_file(dir / "flush.txt");
    EXPECT_NE(read_file(dir / "flush.txt").find("0 spooled run(s) sent"), std::string::npos);
    EXPECT_NE(read_file(dir / "flush.txt")
                  .find(fmt::format("1 spooled run(s) wait for the history {}; run qv-rlx history --flush "
                                    "--history '{}' to send them",
                                    gone, gone)),
              std::string::npos)
        << read_file(dir / "flush.txt");
    EXPECT_NE(flush(gone), 0) << "the database is still gone";
    EXPECT_NE(read_file(dir / "flush.txt").find("0 spooled run(s) sent"), std::string::npos);
    EXPECT_NE(read_file(dir / "flush.txt").find("1 waiting"), std::string::npos)
        << read_file(dir / "flush.txt");
}

// A floor server that takes connections and never answers: the drift check's read-ahead finds it
// so, and the end of the run does not wait for it a second time (the recording still tries, and
// spools the run).
TEST_F(WearingRelay, AServerThatDoesNotAnswerIsNotAskedAgainAtTheEndOfTheRun) {
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (dir / ".s.PGSQL.5432").string();
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    path.copy(addr.sun_path, path.size());
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 8), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::thread silent([&] {
        std::vector<int> held;
        while (!stop) {
            pollfd p{server, POLLIN, 0};
            if (poll(&p, 1, 50) == 1) {
                const int c = accept(server, nullptr, nullptr);
                if (c >= 0) held.push_back(c), ++connections;
            }
        }
        for (int c : held)
            close(c);
    });
    const Outcome o =
        run(1, fmt::format("--history 'postgresql:///floor?host={}&connect_timeout=2'", dir.string()));
    stop = true;
    silent.join();
    close(server);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("drift not checked"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("waits in the spool"), std::string::npos) << o.err;
    EXPECT_EQ(connections, 2) << "the read-ahead and the recording, not the drift check again";
}

// A run on the virtual bench never reaches a history nobody named: a simulated pass must not
// stand in a station's or a floor's real record.
TEST_F(WearingRelay, BenchRunsAreRecordedOnlyWhereAHistoryIsNamed) {
    EXPECT_EQ(run(1, "").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "qv-rlx" / "history.sqlite"));
}

} // namespace
