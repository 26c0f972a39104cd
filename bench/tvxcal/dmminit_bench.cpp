// DMMInit on the TVX8xx card model for each state of the calibration file and store. The card model
// runs in virtual time (its waits cost no real time), so besides the real time of the driver code
// each run reports what it asked of the card: port operations, MCU commands, bytes sent to the MCU
// and the virtual seconds a real card would have taken.
#include "calstore.h"
#include "counting_card.h"
#include "tolvex/tolvex.h"
#include "tvx_card.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>

namespace {

constexpr std::uint16_t kCardId = 0x1234;
constexpr const char* kCalFile = "C:\\tvxcal.dat";

enum Situation { FileWithRecord, FileWithoutRecord, NoFile, EmptyStore };

std::string record(long id) {
    std::string t = tolcore::defaultRecordText(id, 880);
    t.erase(0, t.find('\n') + 1);
    t.replace(t.find("01/21/2003"), 10, "06/15/2023");
    return t;
}

void quietBox(int, const char*, const char*) {}

void BM_DMMInit(benchmark::State& state) {
    const auto situation = static_cast<Situation>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / "tvxcal_bench";
    setenv("QVRLX_CAL_DIR", dir.c_str(), 1);
    TvxSetMessageBoxHook(quietBox);
    qvclock::UseVirtualTime(true);
    qvclock::SetVirtualCalendar(2024, 1, 10);
    qvpci::UseVirtualBus(true);

    double ports = 0, commands = 0, bytes = 0, seconds = 0;
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qvpci::ClearVirtualBus();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (situation == FileWithRecord)
            std::ofstream(dir / "tvxcal.dat") << record(1) << "\n" << record(kCardId);
        if (situation == FileWithoutRecord) std::ofstream(dir / "tvxcal.dat") << record(1);
        tvxsim::TvxCardConfig config;
        config.cardId = kCardId;
        if (situation != EmptyStore) {
            const std::string text = record(kCardId);
            config.eeprom.assign(text.begin(), text.end());
            config.eeprom.push_back(0);
        }
        auto card = std::make_shared<tvxsim::CountingCard>(std::make_shared<tvxsim::TvxCard>(config));
        card->card().mcu().keepLog = true;
        qvpci::AttachVirtualCard(card);
        const double start = qvclock::Seconds();
        state.ResumeTiming();

        status = DMMInit(0, kCalFile);

        state.PauseTiming();
        ports += static_cast<double>(card->ports);
        commands += static_cast<double>(card->card().mcu().log.size());
        bytes += static_cast<double>(card->card().bytesToMcu());
        seconds += qvclock::Seconds() - start;
        DMMTerminate(0);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["status"] = status;
    state.counters["port_ops"] = ports / n;
    state.counters["mcu_cmds"] = commands / n;
    state.counters["mcu_bytes"] = bytes / n;
    state.counters["virtual_s"] = seconds / n;
    qvpci::ClearVirtualBus();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_DMMInit)
    ->ArgName("situation")
    ->Arg(FileWithRecord)
    ->Arg(FileWithoutRecord)
    ->Arg(NoFile)
    ->Arg(EmptyStore)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
