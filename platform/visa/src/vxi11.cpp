// TCPIP::host[::name]::INSTR: VXI-11 through liblxi. A receive returns one whole reply.
#include <lxi.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "transport.h"

namespace qvvisa {

namespace {

class Vxi11 : public Transport {
public:
    explicit Vxi11(int device) : device_(device) {}
    ~Vxi11() override { lxi_disconnect(device_); }
    bool is_stream() const override { return false; }
    ViStatus write(const unsigned char* data, std::size_t count, bool, unsigned timeoutMs,
                   std::size_t* written) override {
        *written = 0;
        int n = lxi_send(device_, reinterpret_cast<const char*>(data), static_cast<int>(count),
                         static_cast<int>(timeoutMs));
        if (n < 0) return VI_ERROR_IO;
        *written = static_cast<std::size_t>(n);
        return VI_SUCCESS;
    }
    ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                       bool* end) override {
        *got = 0;
        *end = false;
        int n = lxi_receive(device_, reinterpret_cast<char*>(data), static_cast<int>(count),
                            static_cast<int>(timeoutMs));
        // liblxi does not tell a time-out from a broken link.
        if (n < 0) return VI_ERROR_TMO;
        *got = static_cast<std::size_t>(n);
        *end = *got < count;
        return VI_SUCCESS;
    }

private:
    int device_;
};

} // namespace

OpenResult open_vxi11(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why) {
    static std::once_flag once;
    std::call_once(once, [] { lxi_init(); });
    // liblxi's connect may wait on a port mapper that never answers: it runs on a thread of its
    // own, and a connect that outlasts the time-out is left behind.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int device = -1;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, host = r.host, name = r.device, timeoutMs] {
        int device = lxi_connect(host.c_str(), 0, name.c_str(), static_cast<int>(timeoutMs), VXI11);
        std::lock_guard lock(attempt->mutex);
        attempt->device = device;
        attempt->finished = true;
        attempt->done.notify_all();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return attempt->finished; })) {
        *status = VI_ERROR_TMO;
        *why = "no VXI-11 instrument \"" + r.device + "\" answered at " + r.host + " in time";
        return nullptr;
    }
    if (attempt->device < 0) {
        *status = VI_ERROR_RSRC_NFOUND;
        *why = "no VXI-11 instrument \"" + r.device + "\" answers at " + r.host;
        return nullptr;
    }
    return std::make_unique<Vxi11>(attempt->device);
}

} // namespace qvvisa
