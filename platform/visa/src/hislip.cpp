// TCPIP::host::hislip0[,port]::INSTR: HiSLIP in its synchronized mode. Two connections to the
// instrument: the synchronous channel carries Data and DataEND messages, the asynchronous one
// the device clear. Bytes of a message that arrive after a time-out are kept for the next read,
// and a reply to an earlier query (one that came too late) is dropped by its message id.
#include <unistd.h>

#include <algorithm>

#include "fd_io.h"
#include "hislip_wire.h"
#include "transport.h"

namespace qvvisa {

namespace {

constexpr std::uint16_t kVendor = 0x5156; // "QV"
constexpr std::uint64_t kOurMaxMessage = 1u << 20;
constexpr std::uint64_t kLargestControlPayload = 4096;

unsigned left(unsigned long long deadline) {
    const unsigned long long now = now_ms();
    return now >= deadline ? 0 : static_cast<unsigned>(deadline - now);
}

// One channel: a socket and the bytes received but not yet taken.
struct Channel {
    int fd = -1;
    std::string in;

    ~Channel() {
        if (fd >= 0) ::close(fd);
    }
    ViStatus send(const std::string& m, unsigned long long deadline) const {
        std::size_t done = 0;
        return fd_write(fd, m.data(), m.size(), left(deadline), &done, true);
    }
    // Waits until `n` bytes are held.
    ViStatus need(std::size_t n, unsigned long long deadline) {
        while (in.size() < n) {
            char chunk[4096];
            std::size_t got = 0;
            ViStatus s = fd_read_some(fd, chunk, sizeof chunk, left(deadline), &got, true);
            if (s != VI_SUCCESS) return s;
            in.append(chunk, got);
        }
        return VI_SUCCESS;
    }
    // The next header; its payload stays to be taken.
    ViStatus header(hislip::Header* h, unsigned long long deadline) {
        if (ViStatus s = need(hislip::kHeaderSize, deadline); s != VI_SUCCESS) return s;
        if (!hislip::decode(reinterpret_cast<const unsigned char*>(in.data()), h)) return VI_ERROR_IO;
        in.erase(0, hislip::kHeaderSize);
        return VI_SUCCESS;
    }
    // A short payload (control messages and error texts) as a whole.
    ViStatus payload(const hislip::Header& h, std::string* text, unsigned long long deadline) {
        if (h.length > kLargestControlPayload) return VI_ERROR_IO;
        const auto n = static_cast<std::size_t>(h.length);
        if (ViStatus s = need(n, deadline); s != VI_SUCCESS) return s;
        *text = in.substr(0, n);
        in.erase(0, n);
        return VI_SUCCESS;
    }
    // The next whole message of type `want`; an Error or FatalError ends in VI_ERROR_IO with its text.
    ViStatus expect(std::uint8_t want, hislip::Header* h, std::string* text, unsigned long long deadline) {
        if (ViStatus s = header(h, deadline); s != VI_SUCCESS) return s;
        if (ViStatus s = payload(*h, text, deadline); s != VI_SUCCESS) return s;
        if (h->type == want) return VI_SUCCESS;
        *text = h->type == hislip::kFatalError || h->type == hislip::kError
                    ? hislip::type_name(h->type) + " " + std::to_string(h->control) + ": " + *text
                    : "an unexpected " + hislip::type_name(h->type) + " message";
        return VI_ERROR_IO;
    }
};

class Hislip : public Transport {
public:
    bool is_stream() const override { return false; }

    ViStatus write(const unsigned char* data, std::size_t count, bool end, unsigned timeoutMs,
                   std::size_t* written) override {
        *written = 0;
        if (lost_) return VI_ERROR_CONN_LOST;
        const unsigned long long deadline = now_ms() + timeoutMs;
        const std::size_t most =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(serverMax_, 64, kOurMaxMessage));
        do {
            const std::size_t n = std::min(most, count - *written);
            const bool last = *written + n == count;
            const std::uint8_t type = last && end ? hislip::kDataEnd : hislip::kData;
            const std::string m = hislip::message(
                type, 0, messageId_, std::string(reinterpret_cast<const char*>(data) + *written, n));
            if (ViStatus s = settle(sync_.send(m, deadline)); s != VI_SUCCESS) return s;
            if (type == hislip::kDataEnd) replyId_ = messageId_;
            messageId_ += 2;
            *written += n;
        } while (*written < count);
        return VI_SUCCESS;
    }

    ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                       bool* end) override {
        *got = 0;
        *end = false;
        if (lost_) return VI_ERROR_CONN_LOST;
        const unsigned long long deadline = now_ms() + timeoutMs;
        unread_ = true; // until a read ends by DataEND
        for (;;) {
            if (remaining_ == 0) {
                hislip::Header h;
                if (ViStatus s = settle(sync_.header(&h, deadline)); s != VI_SUCCESS) return s;
                if (h.type != hislip::kData && h.type != hislip::kDataEnd) {
                    std::string text;
                    ViStatus s = settle(sync_.payload(h, &text, deadline));
                    if (s != VI_SUCCESS) return s;
                    if (h.type == hislip::kFatalError) lost_ = true;
                    return h.type == hislip::kFatalError ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
                }
                remaining_ = h.length;
                endOfMessage_ = h.type == hislip::kDataEnd;
                stale_ = h.parameter != replyId_;
                if (remaining_ == 0 && endOfMessage_ && !stale_)
                    return unread_ = false, *end = true, VI_SUCCESS;
                if (remaining_ == 0) continue;
            }
            // Payload bytes: those held first, then from the socket.
            std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, stale_ ? 4096 : count));
            std::size_t n = 0;
            unsigned char scratch[4096];
            unsigned char* to = stale_ ? scratch : data;
            if (!sync_.in.empty()) {
                n = std::min(want, sync_.in.size());
                std::copy_n(sync_.in.begin(), n, to);
                sync_.in.erase(0, n);
            } else if (ViStatus s = settle(fd_read_some(sync_.fd, to, want, left(deadline), &n, true));
                       s != VI_SUCCESS) {
                return s;
            }
            remaining_ -= n;
            if (stale_) continue; // a reply to a query whose read had given up
            *got = n;
            *end = endOfMessage_ && remaining_ == 0;
            if (*end) unread_ = false;
            return VI_SUCCESS;
        }
    }

    // Device clear: AsyncDeviceClear and its acknowledgement on the asynchronous channel, then
    // DeviceClearComplete on the synchronous one, where everything before the acknowledgement goes.
    // Only where a reply may be left over: after a read that timed out or stopped short of DataEND.
    ViStatus discard_input(unsigned timeoutMs) override {
        if (!unread_) return VI_SUCCESS;
        if (lost_) return VI_ERROR_CONN_LOST;
        const unsigned long long deadline = now_ms() + timeoutMs;
        hislip::Header h;
        std::string text;
        if (ViStatus s = settle(async_.send(hislip::message(hislip::kAsyncDeviceClear, 0, 0), deadline));
            s != VI_SUCCESS)
            return s;
        if (ViStatus s = settle(async_.expect(hislip::kAsyncDeviceClearAcknowledge, &h, &text, deadline));
            s != VI_SUCCESS)
            return s;
        if (ViStatus s =
                settle(sync_.send(hislip::message(hislip::kDeviceClearComplete, h.control, 0), deadline));
            s != VI_SUCCESS)
            return s;
        for (;;) {
            if (remaining_ > 0) {
                const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, sync_.in.size()));
                sync_.in.erase(0, n);
                remaining_ -= n;
                if (remaining_ > 0 && settle(sync_.need(1, deadline)) != VI_SUCCESS) return VI_ERROR_TMO;
                continue;
            }
            if (ViStatus s = settle(sync_.header(&h, deadline)); s != VI_SUCCESS) return s;
            if (h.type == hislip::kDeviceClearAcknowledge) break;
            remaining_ = h.length;
        }
        messageId_ = replyId_ = hislip::kFirstMessageId;
        remaining_ = 0;
        unread_ = false;
        return VI_SUCCESS;
    }

    // The handshake on both channels.
    ViStatus initialize(const Resource& r, unsigned timeoutMs, std::string* why) {
        const unsigned long long deadline = now_ms() + timeoutMs;
        ViStatus status = VI_SUCCESS;
        sync_.fd = tcp_connect(r.host, r.port, left(deadline), &status, why);
        if (sync_.fd < 0)
            return *why = "no HiSLIP instrument answers at " + r.host + " (" + *why + ")", status;
        hislip::Header h;
        std::string text;
        status =
            sync_.send(hislip::message(hislip::kInitialize, 0,
                                       (std::uint32_t{hislip::kProtocolVersion} << 16) | kVendor, r.device),
                       deadline);
        if (status == VI_SUCCESS) status = sync_.expect(hislip::kInitializeResponse, &h, &text, deadline);
        if (status != VI_SUCCESS)
            return *why = "the HiSLIP server at " + r.host + " refused \"" + r.device + "\"" +
                          (text.empty() ? "" : " (" + text + ")"),
                   status == VI_ERROR_IO ? VI_ERROR_RSRC_NFOUND : status;
        const std::uint16_t session = static_cast<std::uint16_t>(h.parameter & 0xFFFF);
        async_.fd = tcp_connect(r.host, r.port, left(deadline), &status, why);
        if (async_.fd < 0) return status;
        status = async_.send(hislip::message(hislip::kAsyncInitialize, 0, session), deadline);
        if (status == VI_SUCCESS)
            status = async_.expect(hislip::kAsyncInitializeResponse, &h, &text, deadline);
        if (status == VI_SUCCESS)
            status = async_.send(
                hislip::message(hislip::kAsyncMaxMsgSize, 0, 0, hislip::size_payload(kOurMaxMessage)),
                deadline);
        if (status == VI_SUCCESS)
            status = async_.expect(hislip::kAsyncMaxMsgSizeResponse, &h, &text, deadline);
        if (status != VI_SUCCESS)
            return *why = "the HiSLIP asynchronous channel at " + r.host + " failed" +
                          (text.empty() ? "" : " (" + text + ")"),
                   status;
        serverMax_ = hislip::size_of_payload(text);
        return VI_SUCCESS;
    }

private:
    // A lost connection stays lost; a partly read message cannot be trusted after it.
    ViStatus settle(ViStatus s) {
        if (s == VI_ERROR_CONN_LOST || s == VI_ERROR_IO) lost_ = true;
        return s;
    }

    Channel sync_, async_;
    std::uint64_t serverMax_ = kOurMaxMessage;
    std::uint32_t messageId_ = hislip::kFirstMessageId;
    std::uint32_t replyId_ = hislip::kFirstMessageId;
    std::uint64_t remaining_ = 0; // payload bytes of the Data message being read
    bool endOfMessage_ = false;
    bool stale_ = false;
    bool lost_ = false;
    bool unread_ = false; // a reply may be left over
};

} // namespace

OpenResult open_hislip(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why) {
    auto link = std::make_unique<Hislip>();
    *status = link->initialize(r, timeoutMs, why);
    if (*status != VI_SUCCESS) return nullptr;
    return link;
}

} // namespace qvvisa
