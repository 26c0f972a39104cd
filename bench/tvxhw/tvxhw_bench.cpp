// Cost of the hardware core on the virtual bench, in virtual time: the measured time is the host's
// work per operation (driver, PCI layer and card model); the counter "card_ms" is the time the same
// operation takes on the card at the start-up's line settings (57600 baud, 8 data bits, 2 stop bits).
#include "core/card.h"
#include "core/eeprom.h"
#include "core/mcu.h"
#include "core/startup.h"
#include "tvx_card.h"

#include <benchmark/benchmark.h>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>

namespace {

std::shared_ptr<tvxsim::TvxCard> startCard() {
    qvclock::UseVirtualTime(true);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    tolcore::releaseCard(0);
    auto card = std::make_shared<tvxsim::TvxCard>();
    card->mcu().keepLog = false;
    qvpci::AttachVirtualCard(card);
    if (tolcore::openCard(0) != 0 || tolcore::startupSequence(0) != 0) return nullptr;
    return card;
}

// Runs op in the loop and reports the card's time per operation.
template <class Op> void measure(benchmark::State& state, Op op) {
    auto card = startCard();
    if (!card) {
        state.SkipWithError("card did not start");
        return;
    }
    double start = qvclock::Seconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(op());
    state.counters["card_ms"] =
        benchmark::Counter((qvclock::Seconds() - start) * 1000.0 / static_cast<double>(state.iterations()));
    tolcore::releaseCard(0);
    qvpci::ClearVirtualBus();
}

void BM_PortReadByte(benchmark::State& state) {
    measure(state, [] { return tolcore::readReg(0, tolcore::kRegScratch); });
}
BENCHMARK(BM_PortReadByte);

void BM_PortWriteByte(benchmark::State& state) {
    measure(state, [] { return tolcore::writeReg(0, tolcore::kRegScratch, 0x5A); });
}
BENCHMARK(BM_PortWriteByte);

void BM_BridgeReadDword(benchmark::State& state) {
    measure(state, [] { return tolcore::readBridge(0, tolcore::kBridgeCardWord); });
}
BENCHMARK(BM_BridgeReadDword);

void BM_McuPing(benchmark::State& state) {
    measure(state, [] { return tolcore::mcuPing(0); });
}
BENCHMARK(BM_McuPing);

void BM_McuConfigWord(benchmark::State& state) {
    std::uint32_t word = 0x480990;
    measure(state, [&word] { return tolcore::mcuSetConfig(0, word ^= 0x100); }); // a new word each time
}
BENCHMARK(BM_McuConfigWord);

void BM_McuCachedSetting(benchmark::State& state) {
    measure(state, [] { return tolcore::mcuSetInput(0, '1'); }); // sent once, then answered by the cache
}
BENCHMARK(BM_McuCachedSetting);

void BM_EepromPageRead(benchmark::State& state) {
    tolcore::Page page{};
    int n = 0;
    measure(state, [&] { return tolcore::readPage(0, n++ & 0xFF, page); });
}
BENCHMARK(BM_EepromPageRead);

void BM_EepromPageWrite(benchmark::State& state) {
    tolcore::Page page{};
    page.fill(0x41);
    int n = 0;
    measure(state, [&] { return tolcore::writePage(0, n++ & 0xFF, page); });
}
BENCHMARK(BM_EepromPageWrite);

} // namespace

BENCHMARK_MAIN();
