// HiSLIP instruments of the bench, in synchronized mode: the initialize handshake on both channels,
// Data and DataEND both ways, the device clear over both channels, the maximum message size. A
// thread per connection; the fault in force shapes the reply.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "hislip_wire.h"
#include "lan_server.h"

namespace qvscpi {

namespace {

// This is the largest payload accepted from a client, 1048576 bytes. It is also the size reported
// in AsyncMaxMsgSizeResponse.
constexpr std::uint64_t kMaxMessage = 1u << 20;
// This value is sent as the parameter of AsyncInitializeResponse.
constexpr std::uint16_t kVendor = 0x5156;

class HislipServer : public LanServer {
public:
    HislipServer(std::string device, Responder respond)
        : device_(std::move(device)), respond_(std::move(respond)) {}

    // Shutdown order matters here. The stopping_ flag is set first, and shutting the connections
    // down both ways makes the workers' blocking recv return. Shutting down the listener ends
    // accept_loop. The acceptor is joined before the workers so that no thread is added to
    // workers_ while it is being iterated. The listening descriptor is closed only after every
    // thread is done with it.
    ~HislipServer() override {
        stopping_ = true;
        {
            std::lock_guard lock(mutex_);
            for (int fd : connections_)
                ::shutdown(fd, SHUT_RDWR);
        }
        if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : workers_)
            t.join();
        if (listenFd_ >= 0) ::close(listenFd_);
    }

    // Binding port 0 lets the kernel pick a free loopback port, and getsockname reads that port
    // back into port_.
    std::string start() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listenFd_, 8) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return std::string("cannot listen on loopback: ") + std::strerror(errno);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
        return {};
    }

    std::string live() const override {
        return "TCPIP0::127.0.0.1::" + device_ + "," + std::to_string(port_) + "::INSTR";
    }

private:
    void accept_loop() {
        while (!stopping_) {
            // One worker thread is started per accepted connection. Any error other than EINTR or
            // ECONNABORTED, including the failure caused by the destructor's shutdown, ends the
            // loop.
            int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard lock(mutex_);
            // The fault check runs under the mutex, so the destructor's shutdown pass either finds
            // this descriptor in connections_ or the descriptor is closed here.
            if (stopping_) {
                ::close(c);
                return;
            }
            connections_.insert(c);
            workers_.emplace_back([this, c] {
                serve(c);
                // The worker removes itself from connections_ before closing, so the destructor
                // never shuts down a descriptor number the kernel may have reused.
                std::lock_guard l(mutex_);
                connections_.erase(c);
                ::close(c);
            });
        }
    }

    // This reads exactly n bytes. A peer close (recv returning 0) or any error other than EINTR
    // gives false.
    static bool receive(int fd, void* data, std::size_t n) {
        auto* p = static_cast<char*>(data);
        while (n > 0) {
            ssize_t r = ::recv(fd, p, n, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }

    // MSG_NOSIGNAL turns a write to a closed peer into a false return instead of a SIGPIPE.
    static bool send_all(int fd, const std::string& m) {
        std::size_t done = 0;
        while (done < m.size()) {
            ssize_t w = ::send(fd, m.data() + done, m.size() - done, MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += static_cast<std::size_t>(w);
        }
        return true;
    }

    // One message: false when the connection ends or the header is no HiSLIP header.
    static bool next(int fd, hislip::Header* h, std::string* payload) {
        unsigned char head[hislip::kHeaderSize];
        if (!receive(fd, head, sizeof head)) return false;
        if (!hislip::decode(head, h)) {
            send_all(fd,
                     hislip::message(hislip::kFatalError, hislip::kPoorlyFormedHeader, 0, "no HS prologue"));
            return false;
        }
        // Oversized lengths are refused before the resize, so a header cannot make the server
        // allocate an arbitrary amount of memory.
        if (h->length > kMaxMessage) {
            send_all(
                fd, hislip::message(hislip::kFatalError, hislip::kUnidentifiedError, 0, "message too large"));
            return false;
        }
        payload->resize(static_cast<std::size_t>(h->length));
        return receive(fd, payload->data(), payload->size());
    }

    void serve(int fd) {
        hislip::Header h;
        std::string payload;
        if (!next(fd, &h, &payload)) return;
        // The first message decides the channel. Initialize opens the synchronous channel, with
        // the sub-address as its payload. AsyncInitialize opens the asynchronous one, with the
        // session id in the low 16 bits of the parameter.
        if (h.type == hislip::kInitialize) return serve_sync(fd, payload);
        if (h.type == hislip::kAsyncInitialize) return serve_async(fd, h.parameter & 0xFFFF);
        send_all(fd, hislip::message(hislip::kFatalError, hislip::kInvalidInitSequence, 0,
                                     "the first message must be Initialize or AsyncInitialize"));
    }

    void serve_sync(int fd, const std::string& subAddress) {
        // The device name is compared case-insensitively, so "HISLIP0" matches a device stored as
        // "hislip0".
        const bool known = std::equal(subAddress.begin(), subAddress.end(), device_.begin(), device_.end(),
                                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        if (!known) {
            send_all(fd, hislip::message(hislip::kFatalError, hislip::kUnidentifiedError, 0,
                                         "no device \"" + subAddress + "\""));
            return;
        }
        std::uint16_t session = 0;
        {
            std::lock_guard lock(mutex_);
            // Session ids start at 1 and are remembered so that a later AsyncInitialize can be
            // checked against them.
            session = ++nextSession_;
            sessions_.insert(session);
        }
        // control code 0: synchronized mode
        if (!send_all(fd, hislip::message(hislip::kInitializeResponse, 0,
                                          (std::uint32_t{hislip::kProtocolVersion} << 16) | session)))
            return;
        // input collects Data payloads until take_lines can return complete program messages.
        // Whether the message was a DataEND is passed along to take_lines.
        std::string input;
        hislip::Header h;
        std::string payload;
        while (!stopping_ && next(fd, &h, &payload)) {
            switch (h.type) {
            case hislip::kData:
            case hislip::kDataEnd:
                input += payload;
                for (const std::string& line : take_lines(&input, h.type == hislip::kDataEnd))
                    if (!answer(fd, line, h.parameter)) return;
                break;
            case hislip::kDeviceClearComplete:
                // A device clear drops any partly received program message before it is
                // acknowledged.
                input.clear();
                if (!send_all(fd, hislip::message(hislip::kDeviceClearAcknowledge, 0, 0))) return;
                break;
            default:
                // 0: unidentified error; the session goes on
                if (!send_all(fd, hislip::message(hislip::kError, 0, 0,
                                                  "unexpected " + hislip::type_name(h.type) + " message")))
                    return;
            }
        }
    }

    void serve_async(int fd, std::uint16_t session) {
        {
            std::lock_guard lock(mutex_);
            // The session must already have been created by an Initialize on the synchronous
            // channel.
            if (!sessions_.count(session)) {
                send_all(fd, hislip::message(hislip::kFatalError, hislip::kInvalidInitSequence, 0,
                                             "no session " + std::to_string(session)));
                return;
            }
        }
        if (!send_all(fd, hislip::message(hislip::kAsyncInitializeResponse, 0, kVendor))) return;
        hislip::Header h;
        std::string payload;
        while (!stopping_ && next(fd, &h, &payload)) {
            std::string answer;
            if (h.type == hislip::kAsyncMaxMsgSize) {
                answer = hislip::message(hislip::kAsyncMaxMsgSizeResponse, 0, 0,
                                         hislip::size_payload(kMaxMessage));
            } else if (h.type == hislip::kAsyncDeviceClear) {
                answer = hislip::message(hislip::kAsyncDeviceClearAcknowledge, 0, 0);
            } else {
                answer = hislip::message(hislip::kError, 0, 0,
                                         "unexpected " + hislip::type_name(h.type) + " message");
            }
            if (!send_all(fd, answer)) return;
        }
    }

    // The instrument's reply to one program message, shaped by the fault in force; false ends the
    // connection.
    bool answer(int fd, const std::string& line, std::uint32_t messageId) {
        // ask logs and executes the line and may already have replaced the text for the Garbage,
        // Nul and Flood faults. Those three therefore reach the default sending path below.
        Reply r = respond_(line);
        // An empty text means the command has no reply, so nothing is sent.
        if (r.text.empty()) return true;
        switch (r.fault) {
        case Fault::NoAnswer:
            return true;
        case Fault::LateAnswer:
            // After the delay the reply goes out as normal.
            std::this_thread::sleep_for(std::chrono::milliseconds(r.ms));
            break;
        case Fault::Cut:
            ::shutdown(fd, SHUT_RDWR);
            return false;
        case Fault::ProtocolError:
            return send_all(fd, hislip::message(hislip::kError, 0, 0, "bench: an error message on purpose"));
        case Fault::Split: {
            // Example: "+1.0" becomes "+1.0\n", 5 bytes long. It is sent as Data "+1." and then
            // DataEND "0\n", since 3 + 3 >= 5, with a pause of r.ms before each piece.
            const std::string all = r.text + "\n";
            for (std::size_t at = 0; at < all.size(); at += 3) {
                std::this_thread::sleep_for(std::chrono::milliseconds(r.ms));
                const bool last = at + 3 >= all.size();
                if (!send_all(fd, hislip::message(last ? hislip::kDataEnd : hislip::kData, 0, messageId,
                                                  all.substr(at, 3))))
                    return false;
            }
            return true;
        }
        default:
            break;
        }
        if (!r.terminated) {
            // An unterminated reply, such as the 1 MiB Flood text, is sent as Data messages of 64
            // KiB each with no DataEND and no newline. The client never sees the end of the
            // message.
            for (std::size_t at = 0; at < r.text.size(); at += 65536)
                if (!send_all(fd, hislip::message(hislip::kData, 0, messageId, r.text.substr(at, 65536))))
                    return false;
            return true;
        }
        // A normal reply is one DataEND message with a newline appended.
        return send_all(fd, hislip::message(hislip::kDataEnd, 0, messageId, r.text + "\n"));
    }

    std::string device_;
    Responder respond_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::set<int> connections_;
    std::vector<std::thread> workers_;
    std::set<std::uint16_t> sessions_;
    std::uint16_t nextSession_ = 0;
};

} // namespace

std::unique_ptr<LanServer> start_hislip_server(const std::string& device, Responder respond,
                                               std::string* why) {
    auto server = std::make_unique<HislipServer>(device, std::move(respond));
    *why = server->start();
    return why->empty() ? std::move(server) : nullptr;
}

} // namespace qvscpi
