// TCPIP::host[::name]::INSTR: VXI-11 through liblxi. A receive returns one whole reply.
#include <lxi.h>

#include <mutex>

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
    int device = lxi_connect(r.host.c_str(), 0, r.device.c_str(), static_cast<int>(timeoutMs), VXI11);
    if (device < 0) {
        *status = VI_ERROR_RSRC_NFOUND;
        *why = "no VXI-11 instrument \"" + r.device + "\" answers at " + r.host;
        return nullptr;
    }
    return std::make_unique<Vxi11>(device);
}

} // namespace qvvisa
