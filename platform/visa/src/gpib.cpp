// GPIB::address::INSTR through linux-gpib, loaded at run time: the program runs without it and
// says so when a GPIB resource is opened.
#include <dlfcn.h>

#include <mutex>

#include "transport.h"

namespace qvvisa {

namespace {

// Bits of the status word returned by ibwrt and ibrd, tested by read_some and status_of.
constexpr int ERR = 0x8000, TIMO = 0x4000, END = 0x2000;
constexpr int T10s = 13; // linux-gpib's time-out code for 10 s
// Values of ThreadIberr that open_gpib and status_of tell apart from other errors.
constexpr int EDVR = 0, ENOL = 2;

// Entry points resolved from the library. ok is set only when all seven were found, and open_gpib
// builds no Gpib otherwise, so the methods of Gpib call these pointers without checks.
struct GpibLib {
    int (*ibdev)(int, int, int, int, int, int) = nullptr;
    int (*ibwrt)(int, const void*, long) = nullptr;
    int (*ibrd)(int, void*, long) = nullptr;
    int (*ibtmo)(int, int) = nullptr;
    int (*ibonl)(int, int) = nullptr;
    long (*ThreadIbcntl)() = nullptr;
    int (*ThreadIberr)() = nullptr;
    bool ok = false;
};

// Loads the library on the first call, only once even when threads race, trying the versioned name
// before the plain one. A failed load leaves every pointer null and ok false, and later calls
// return that same result without trying again.
const GpibLib& gpib() {
    static GpibLib lib;
    static std::once_flag once;
    std::call_once(once, [] {
        void* h = dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!h) h = dlopen("libgpib.so", RTLD_NOW | RTLD_LOCAL);
        if (!h) return;
        lib.ibdev = reinterpret_cast<decltype(lib.ibdev)>(dlsym(h, "ibdev"));
        lib.ibwrt = reinterpret_cast<decltype(lib.ibwrt)>(dlsym(h, "ibwrt"));
        lib.ibrd = reinterpret_cast<decltype(lib.ibrd)>(dlsym(h, "ibrd"));
        lib.ibtmo = reinterpret_cast<decltype(lib.ibtmo)>(dlsym(h, "ibtmo"));
        lib.ibonl = reinterpret_cast<decltype(lib.ibonl)>(dlsym(h, "ibonl"));
        lib.ThreadIbcntl = reinterpret_cast<decltype(lib.ThreadIbcntl)>(dlsym(h, "ThreadIbcntl"));
        lib.ThreadIberr = reinterpret_cast<decltype(lib.ThreadIberr)>(dlsym(h, "ThreadIberr"));
        lib.ok = lib.ibdev && lib.ibwrt && lib.ibrd && lib.ibtmo && lib.ibonl && lib.ThreadIbcntl &&
                 lib.ThreadIberr;
    });
    return lib;
}

// The smallest linux-gpib time-out code not shorter than `ms` (codes 1..17: 10 us .. 1000 s).
int tmo_code(unsigned ms) {
    static const double limits[] = {0.01, 0.03, 0.1,  0.3,   1,     3,      10,     30,     100,
                                    300,  1000, 3000, 10000, 30000, 100000, 300000, 1000000};
    // Example: 250 ms first meets 300 at index 9, giving code 10; 0 ms gives code 1; more than
    // 1000000 ms falls through to 0.
    for (int i = 0; i < 17; ++i)
        if (limits[i] >= ms) return i + 1;
    return 0; // none
}

class Gpib : public Transport {
public:
    explicit Gpib(int ud) : ud_(ud) {}
    // Takes the device descriptor off line, releasing what ibdev opened.
    ~Gpib() override { gpib().ibonl(ud_, 0); }
    bool is_stream() const override { return false; }
    ViStatus write(const unsigned char* data, std::size_t count, bool, unsigned timeoutMs,
                   std::size_t* written) override {
        // The time-out is set again before each transfer, since each call may bring its own.
        gpib().ibtmo(ud_, tmo_code(timeoutMs));
        int sta = gpib().ibwrt(ud_, data, static_cast<long>(count));
        *written = static_cast<std::size_t>(gpib().ThreadIbcntl());
        return status_of(sta);
    }
    ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                       bool* end) override {
        gpib().ibtmo(ud_, tmo_code(timeoutMs));
        int sta = gpib().ibrd(ud_, data, static_cast<long>(count));
        // ThreadIbcntl gives the byte count of this thread's last call, so it is read right after
        // ibrd; a negative count is taken as nothing read.
        long n = gpib().ThreadIbcntl();
        *got = n > 0 ? static_cast<std::size_t>(n) : 0;
        *end = (sta & END) != 0;
        return status_of(sta);
    }

private:
    static ViStatus status_of(int sta) {
        // A time-out is reported as such even when ERR is also set. ENOL becomes a lost
        // connection, and any other error becomes VI_ERROR_IO.
        if (sta & TIMO) return VI_ERROR_TMO;
        if (sta & ERR) return gpib().ThreadIberr() == ENOL ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        return VI_SUCCESS;
    }
    int ud_;
};

} // namespace

OpenResult open_gpib(const Resource& r, ViStatus* status, std::string* why) {
    if (!gpib().ok) {
        *status = VI_ERROR_LIBRARY_NFOUND;
        *why = "GPIB needs linux-gpib (libgpib.so.0 is not installed)";
        return nullptr;
    }
    // Example: secondary 5 is passed as 0x65, and no secondary (-1) is passed as 0.
    int sad = r.secondary < 0 ? 0 : 0x60 + r.secondary;
    int ud = gpib().ibdev(r.board, r.primary, sad, T10s, 1, 0);
    if (ud < 0) {
        *status = gpib().ThreadIberr() == EDVR ? VI_ERROR_LIBRARY_NFOUND : VI_ERROR_RSRC_NFOUND;
        *why = "linux-gpib cannot open board " + std::to_string(r.board) + " address " +
               std::to_string(r.primary);
        return nullptr;
    }
    return std::make_unique<Gpib>(ud);
}

} // namespace qvvisa
