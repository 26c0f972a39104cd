// Readings through read_DMM over the bench's instruments, against what the link alone allows:
// - the 34401A over loopback TCP, against a bare loopback ping-pong of the same bytes
//   (":INIT;:FETC?\r\n" out, "+9.90000000E+37\n" back) with no VISA layer and no instrument;
// - the same 34401A emulator reached by VXI-11 and by HiSLIP, against the raw socket;
// - the Keithley 2015 over a pseudo-terminal at 9600 baud, against the line time of its bytes
//   (":READ?\n" out, "+9.9E37\n" back, 10 bits a character), which the instrument keeps to.
// The instruments answer without integration time, so what remains is the I/O path.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/hp34401a.h"
#include "ke2015/ke2015.h"
#include "scpibench/scpibench.h"
#include "switchbench/bench.h"

namespace {

const char* const kQuery = ":INIT;:FETC?\r\n";
const char* const kReply = "+9.90000000E+37\n";

bool bench_ready() {
    static const bool ready = [] {
        setenv("QVRLX_VISA_LIBRARY", "builtin", 1);
        setenv("QVRLX_BENCH", "demo", 1);
        return qvbench::load_text(R"({"modules": [{"resource": "PXI0::10::INSTR", "model": "KM-101-1",
            "serial": "1", "revision": "1.0"}],
          "dmms": [{"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::5025::SOCKET", "time_scale": 0},
                   {"emulator": "2015", "resource": "ASRL1::INSTR", "time_scale": 0},
                   {"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::inst0::INSTR", "time_scale": 0},
                   {"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::hislip0::INSTR", "time_scale": 0}]})") ==
                   "" &&
               qvscpi::start() == "";
    }();
    return ready;
}

// Readings through read_DMM from the DMM selected, as many as the benchmark asks for.
void read_loop(benchmark::State& state) {
    double v = 0;
    // The set-up commands may still be on the line (9600 baud): the first reading waits for them.
    if (read_DMM(nDmm, &v) != 0) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        if (read_DMM(nDmm, &v) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(v);
    }
    state.counters["readings_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The 34401A kind over one link to the bench's 34401A.
void read_34401a(benchmark::State& state, const char* resource) {
    ViSession vi = VI_NULL;
    if (!bench_ready() || hp34401a_init(resource, 0, 1, &vi) != 0) {
        state.SkipWithError("no bench instrument");
        return;
    }
    hp34401a_conf(vi, 6, 0, 200.0, 0);
    selectedDMM = DMM_KIND_HP34401;
    nDmm = static_cast<int>(vi);
    read_loop(state);
    hp34401a_close(vi);
}

void BM_ReadDmmOverTcp(benchmark::State& state) {
    read_34401a(state, "TCPIP0::127.0.0.1::5025::SOCKET");
}
BENCHMARK(BM_ReadDmmOverTcp)->UseRealTime();

// The same reading as messages of VXI-11 (an RPC each for write and read) and of HiSLIP (a
// Data message each way).
void BM_ReadDmmOverVxi11(benchmark::State& state) {
    read_34401a(state, "TCPIP0::127.0.0.1::inst0::INSTR");
}
BENCHMARK(BM_ReadDmmOverVxi11)->UseRealTime();

void BM_ReadDmmOverHislip(benchmark::State& state) {
    read_34401a(state, "TCPIP0::127.0.0.1::hislip0::INSTR");
}
BENCHMARK(BM_ReadDmmOverHislip)->UseRealTime();

// The same bytes over a bare loopback connection: a thread answers each query line.
void BM_LoopbackPingPong(benchmark::State& state) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread server([listener] {
        int c = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buffer[256];
        std::string line;
        for (;;) {
            ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n') send(c, kReply, std::strlen(kReply), MSG_NOSIGNAL);
        }
        close(c);
    });
    int c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buffer[256];
    for (auto _ : state) {
        send(c, kQuery, std::strlen(kQuery), MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got == 0 || buffer[got - 1] != '\n') {
            ssize_t n = recv(c, buffer + got, sizeof buffer - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["readings_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    close(c);
    server.join();
    close(listener);
}
BENCHMARK(BM_LoopbackPingPong)->UseRealTime();

void BM_ReadDmmOverSerial9600(benchmark::State& state) {
    int vi = 0;
    if (!bench_ready() || Ke2015_Init("ASRL1::INSTR", 1, &vi) != 0) {
        state.SkipWithError("no bench instrument");
        return;
    }
    viSetAttribute(static_cast<ViSession>(vi), VI_ATTR_ASRL_BAUD, 9600);
    Ke2015_ConfigureOhms4w(vi, 200.0, 1.0, 5, 0, 1, 0);
    selectedDMM = DMM_KIND_KE2015;
    nDmm = vi;
    read_loop(state);
    const double lineTime = (std::strlen(":READ?\n") + std::strlen("+9.9E37\n")) * 10.0 / 9600.0;
    state.counters["line_limit_per_s"] = 1.0 / lineTime;
    Ke2015_close(vi);
}
BENCHMARK(BM_ReadDmmOverSerial9600)->UseRealTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
