// Appending to the results window of a shown panel in the Qt view (offscreen platform).
// Reports microseconds per line over 1,000,000 lines, and the time of the last 100,000 lines
// against the first 100,000 (the block limit keeps the cost flat once the window is full).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ui/ui.h"

namespace {

enum { RESULTS = 3, RUN = 4 };
const std::array<ControlDef, 2> kControls{{
    {RESULTS, "RESULT_DISP", CtrlKind::TextBox, "", nullptr, 0, nullptr, 10, 10, 560, 780},
    {RUN, "RUNBUTTON", CtrlKind::Button, "R__UN", nullptr, 0, nullptr, 580, 10, 30, 80},
}};
const std::array<PanelDef, 1> kPanels{{{1, "IVPUI", "results", 40, 40, 620, 800, kControls}}};

int shown_panel() {
    RegisterUIResource("bench.uir", kPanels, {});
    if (InitCVIRTE(0, nullptr, UiBackend::Qt) != 0) return -1;
    const int panel = LoadPanel(0, "bench.uir", 1);
    DisplayPanel(panel);
    ProcessSystemEvents();
    return panel;
}

std::string line(long i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "X%ld Y%ld  K%ld  PASS  (LT)HiLimit: 1.00 Ohm  Meas: 0.%02ld Ohm\n",
                  i % 64, i % 16, i, i % 100);
    return buf;
}

// eventsEvery: call ProcessSystemEvents after this many lines (0 = never), as a scan does.
void append_lines(benchmark::State& state, long total, long eventsEvery) {
    // Thread CPU time: other work on the machine does not count against the run-time.
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    const int panel = shown_panel();
    if (panel <= 0) {
        state.SkipWithError(GetUILastErrorText());
        return;
    }
    const long chunk = total / 10;
    std::vector<double> chunkSeconds;
    for (auto _ : state) {
        ResetTextBox(panel, RESULTS, "");
        chunkSeconds.clear();
        double t0 = now();
        const double start = t0;
        for (long i = 0; i < total; ++i) {
            SetCtrlVal(panel, RESULTS, line(i).c_str());
            if (eventsEvery && i % eventsEvery == 0) ProcessSystemEvents();
            if ((i + 1) % chunk == 0) {
                const double t1 = now();
                chunkSeconds.push_back(t1 - t0);
                t0 = t1;
            }
        }
        ProcessDrawEvents();
        const double all = now() - start;
        state.SetIterationTime(all);
        state.counters["us_per_line"] = all * 1e6 / static_cast<double>(total);
        state.counters["first_chunk_ms"] = chunkSeconds.front() * 1e3;
        state.counters["last_chunk_ms"] = chunkSeconds.back() * 1e3;
        state.counters["last_over_first"] = chunkSeconds.back() / chunkSeconds.front();
    }
    CloseCVIRTE();
}

void BM_ResultsWindowAppend(benchmark::State& state) {
    append_lines(state, 1'000'000, 0);
}
void BM_ResultsWindowAppendWithEvents(benchmark::State& state) {
    append_lines(state, 1'000'000, 1);
}

// For comparison: what one appendPlainText per line costs on a shown, block-limited window.
void BM_UnbufferedAppendPlainText(benchmark::State& state) {
    if (shown_panel() <= 0) {
        state.SkipWithError(GetUILastErrorText());
        return;
    }
    QPlainTextEdit edit;
    edit.setMaximumBlockCount(100000);
    edit.resize(780, 560);
    edit.show();
    QApplication::processEvents();
    long i = 0;
    for (auto _ : state)
        edit.appendPlainText(QString::fromStdString(line(i++)));
    state.counters["us_per_line"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CloseCVIRTE();
}

// The colour grid window redrawn with a picture the size of the largest fault map (12 blocks of
// 8 rows and an isolation row by 46 columns, 4512 cells, every tenth with its K number written
// on it): the time of one replace-and-paint, which an open fault map costs a running scan at most
// four times a second.
void BM_GridWindowRedraw(benchmark::State& state) {
    if (shown_panel() < 0) {
        state.SkipWithError("no Qt view");
        return;
    }
    GridPicture picture;
    picture.title = "Fault Map";
    for (int b = 1; b <= 12; ++b) {
        GridBlock block;
        block.title = "Daughtercard " + std::to_string(b);
        block.rows = 9;
        block.columns = 46;
        for (int r = 1; r <= 9; ++r)
            for (int c = 1; c <= (r == 9 ? 8 : 46); ++c) {
                const int k = (b - 1) * 368 + (c - 1) * 8 + r;
                block.cells.push_back(
                    {r, c, k % 10 ? 0x3CB44B : 0xE6194B, k % 10 ? "" : "K" + std::to_string(k),
                     "DC" + std::to_string(b) + " K" + std::to_string(k), "K" + std::to_string(k)});
            }
        picture.blocks.push_back(std::move(block));
    }
    ShowGridWindow(picture);
    ProcessSystemEvents();
    for (auto _ : state) {
        UpdateGridWindow(picture);
        QApplication::processEvents();
    }
    HideGridWindow();
}

BENCHMARK(BM_ResultsWindowAppend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsWindowAppendWithEvents)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridWindowRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnbufferedAppendPlainText)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // measured without a display
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
