// TCPIP::host[::name[,port]]::INSTR: VXI-11 over ONC RPC (libtirpc). The core channel's port comes
// from the host's port mapper, or from the resource where no port mapper answers (the bench).
// Every call has its own time-out, and a time-out, a lost link and an RPC failure each end in
// their own status.
#include <rpc/rpc.h>
// after rpc.h, which it needs
#include <rpc/pmap_prot.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "transport.h"
#include "vxi11_xdr.h"

namespace qvvisa {

namespace {

// The instrument waits io_timeout itself; the RPC waits this much longer for its answer.
constexpr unsigned kRpcGraceMs = 250;
// The port mapper's well-known TCP port, asked for the core channel's port when the resource gives
// none.
constexpr std::uint32_t kPortMapperPort = 111;
// Upper bound of one device_write chunk (1 MiB), however large a maxRecvSize the instrument
// announces.
constexpr std::uint32_t kLargestWrite = 1u << 20;

// libtirpc writes with write(): a link the instrument dropped would raise SIGPIPE and end the
// program. The signal is held back for the calls of this thread and dropped after them.
class NoSigpipe {
public:
    // Whether SIGPIPE was already pending is recorded before it is blocked, so the destructor
    // consumes only signals raised during the guarded calls and leaves an earlier one alone.
    NoSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoSigpipe() {
        if (!wasPending_) {
            const timespec none{0, 0};
            // With a zero time-out sigtimedwait takes each pending SIGPIPE without waiting and
            // returns -1 once none is left; the old mask is restored only afterwards, so a SIGPIPE
            // from a failed write is never delivered.
            while (sigtimedwait(&pipe_, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    sigset_t pipe_{}, old_{};
    bool wasPending_ = false;
};

// Splits milliseconds for an RPC time-out, e.g. 2500 ms gives 2 s and 500000 us.
timeval tv_of(unsigned ms) {
    return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// An RPC client on a connected socket, which it owns.
CLIENT* rpc_client(int fd, rpcprog_t program, rpcvers_t version) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); // libtirpc waits with poll itself
    // The peer address is read from the connected socket because clnt_vc_create needs it.
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return nullptr;
    netbuf address{len, len, &peer};
    // CLSET_FD_CLOSE makes clnt_destroy close fd, so callers close fd themselves only when no
    // client was made.
    CLIENT* c = clnt_vc_create(fd, &address, program, version, 0, 0);
    if (c) clnt_control(c, CLSET_FD_CLOSE, nullptr);
    return c;
}

std::string rpc_text(CLIENT* c) {
    rpc_err e{};
    clnt_geterr(c, &e);
    return clnt_sperrno(e.re_status);
}

// A time-out maps to VI_ERROR_TMO and a failed send or receive to VI_ERROR_CONN_LOST, which also
// makes a Vxi11 link refuse later calls; every other RPC failure is a generic I/O error.
ViStatus rpc_status(clnt_stat s) {
    switch (s) {
    case RPC_SUCCESS:
        return VI_SUCCESS;
    case RPC_TIMEDOUT:
        return VI_ERROR_TMO;
    case RPC_CANTSEND:
    case RPC_CANTRECV:
        return VI_ERROR_CONN_LOST;
    default:
        return VI_ERROR_IO;
    }
}

// Maps the error field of a VXI-11 reply: the instrument's own io time-out becomes VI_ERROR_TMO
// and an invalid link VI_ERROR_CONN_LOST.
ViStatus device_status(std::int32_t error) {
    switch (error) {
    case vxi11::kNoError:
        return VI_SUCCESS;
    case vxi11::kIoTimeout:
        return VI_ERROR_TMO;
    case vxi11::kInvalidLink:
        return VI_ERROR_CONN_LOST;
    case vxi11::kAborted:
        return VI_ERROR_IO;
    default:
        return VI_ERROR_IO;
    }
}

// The core channel's TCP port as the host's port mapper gives it; 0 with the status otherwise.
int core_port(const std::string& host, unsigned timeoutMs, ViStatus* status, std::string* why) {
    // tcp_connect has already set status; why only gains the port mapper context.
    int fd = tcp_connect(host, kPortMapperPort, timeoutMs, status, why);
    if (fd < 0) {
        *why = "no port mapper answers at " + host + " (" + *why + ")";
        return 0;
    }
    CLIENT* c = rpc_client(fd, PMAPPROG, PMAPVERS);
    if (!c) {
        ::close(fd);
        *status = VI_ERROR_IO;
        *why = "the port mapper at " + host + " cannot be asked";
        return 0;
    }
    NoSigpipe guard;
    pmap query{vxi11::kCoreProgram, vxi11::kVersion, IPPROTO_TCP, 0};
    u_long port = 0;
    clnt_stat s = clnt_call(c, PMAPPROC_GETPORT, vxi11::proc(xdr_pmap), reinterpret_cast<char*>(&query),
                            vxi11::proc(xdr_u_long), reinterpret_cast<char*>(&port), tv_of(timeoutMs));
    // The error text comes from the client, so it is taken before clnt_destroy.
    const std::string text = s == RPC_SUCCESS ? "" : rpc_text(c);
    clnt_destroy(c);
    // A port of 0 means no VXI-11 core program is registered, and one above 65535 is no TCP port;
    // both count as not found, and only an RPC time-out as VI_ERROR_TMO.
    if (s != RPC_SUCCESS || port == 0 || port > 65535) {
        *status = s == RPC_TIMEDOUT ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
        *why = s == RPC_SUCCESS ? "no VXI-11 instrument is registered with the port mapper at " + host
                                : "the port mapper at " + host + " did not answer (" + text + ")";
        return 0;
    }
    return static_cast<int>(port);
}

// A VXI-11 link on the core channel: core_ is the RPC client, lid_ the link that open_vxi11
// created, maxRecv_ the largest write the instrument accepts per call. Once an RPC fails to send
// or receive, lost_ makes every later call return VI_ERROR_CONN_LOST at once.
class Vxi11 : public Transport {
public:
    Vxi11(CLIENT* core, std::int32_t lid, std::uint32_t maxRecv)
        : core_(core), lid_(lid), maxRecv_(maxRecv) {}
    // destroy_link is sent with a fixed 1 s time-out only while the link is not known to be lost,
    // and its result is ignored; the client, which owns the socket, is destroyed either way.
    ~Vxi11() override {
        if (!lost_) {
            vxi11::LinkId id{lid_};
            vxi11::ErrorResp r;
            call(vxi11::kDestroyLink, vxi11::proc(vxi11::xdr_link_id), &id,
                 vxi11::proc(vxi11::xdr_error_resp), &r, 1000);
        }
        clnt_destroy(core_);
    }
    Vxi11(const Vxi11&) = delete;
    Vxi11& operator=(const Vxi11&) = delete;

    bool is_stream() const override { return false; }

    ViStatus write(const unsigned char* data, std::size_t count, bool end, unsigned timeoutMs,
                   std::size_t* written) override {
        *written = 0;
        // One deadline covers all the chunks; each chunk's io_timeout is whatever is left of it.
        const unsigned long long deadline = now_ms() + timeoutMs;
        // A maxRecvSize of 0 becomes 1. E.g. 5000 bytes with maxRecv_ 1024 go as four chunks of
        // 1024 and one of 904, and only the last carries the END flag when end is set.
        const std::size_t most = std::clamp<std::uint32_t>(maxRecv_, 1, kLargestWrite);
        // The do-while sends one call even for a count of 0, so an empty write with end still
        // delivers the END flag.
        do {
            const std::size_t n = std::min(most, count - *written);
            const bool last = *written + n == count;
            vxi11::WriteParms p;
            p.lid = lid_;
            p.ioTimeout = left(deadline);
            p.flags = last && end ? vxi11::kFlagEnd : 0;
            p.data.assign(data + *written, data + *written + n);
            vxi11::WriteResp r;
            ViStatus s = call(vxi11::kDeviceWrite, vxi11::proc(vxi11::xdr_write_parms), &p,
                              vxi11::proc(vxi11::xdr_write_resp), &r, p.ioTimeout + kRpcGraceMs);
            // The instrument may take fewer bytes than were sent; the count is capped at n so
            // written cannot pass count, and the loop sends the rest again.
            if (s != VI_SUCCESS) return s;
            *written += std::min<std::size_t>(r.size, n);
            if (r.error != vxi11::kNoError) return device_status(r.error);
            // A call that took nothing once the deadline has passed ends as a time-out; before
            // then the rest is sent again with a shorter io_timeout.
            if (r.size == 0 && n > 0 && now_ms() >= deadline) return VI_ERROR_TMO;
        } while (*written < count);
        return VI_SUCCESS;
    }

    ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                       bool* end) override {
        *got = 0;
        *end = false;
        vxi11::ReadParms p;
        p.lid = lid_;
        // requestSize is capped at the largest positive 32-bit signed value.
        p.requestSize = static_cast<std::uint32_t>(std::min<std::size_t>(count, 0x7FFFFFFF));
        p.ioTimeout = timeoutMs;
        vxi11::ReadResp r;
        // Set before the call, so a read that fails or times out leaves unread_ true and
        // discard_input will clear the device.
        unread_ = true; // until a read ends by END
        ViStatus s = call(vxi11::kDeviceRead, vxi11::proc(vxi11::xdr_read_parms), &p,
                          vxi11::proc(vxi11::xdr_read_resp), &r, timeoutMs + kRpcGraceMs);
        if (s != VI_SUCCESS) return s;
        // Reply bytes beyond count are dropped, and END is then not reported, because the message
        // was not taken whole.
        const std::size_t n = std::min(count, r.data.size()); // never more than was asked for
        std::copy_n(r.data.begin(), n, data);
        *got = n;
        *end = (r.reason & vxi11::kReasonEnd) != 0 && n == r.data.size();
        if (*end) unread_ = false;
        if (r.error != vxi11::kNoError) return device_status(r.error);
        // A reply with neither data nor END is reported as a time-out.
        return n > 0 || *end ? VI_SUCCESS : VI_ERROR_TMO;
    }

    // A device clear, where a reply may still be waiting in the instrument: after a read that
    // timed out or stopped short of END. Otherwise there is nothing to drop.
    ViStatus discard_input(unsigned timeoutMs) override {
        if (!unread_) return VI_SUCCESS;
        vxi11::GenericParms p;
        p.lid = lid_;
        p.ioTimeout = timeoutMs;
        vxi11::ErrorResp r;
        ViStatus s = call(vxi11::kDeviceClear, vxi11::proc(vxi11::xdr_generic_parms), &p,
                          vxi11::proc(vxi11::xdr_error_resp), &r, timeoutMs + kRpcGraceMs);
        // unread_ is cleared only when the clear succeeded, so a failed clear is tried again by
        // the next discard.
        if (s == VI_SUCCESS && r.error == vxi11::kNoError) unread_ = false;
        return s != VI_SUCCESS ? s : device_status(r.error);
    }

private:
    // Milliseconds until deadline, or 0 once it has passed, so a late chunk asks the instrument
    // not to wait.
    static unsigned left(unsigned long long deadline) {
        const unsigned long long now = now_ms();
        return now >= deadline ? 0 : static_cast<unsigned>(deadline - now);
    }

    template <typename A, typename R>
    ViStatus call(rpcproc_t procedure, xdrproc_t encode, A* args, xdrproc_t decode, R* result, unsigned ms) {
        // Every RPC of the link passes here: a link marked lost answers at once without touching
        // the socket, and a send or receive failure marks it lost.
        if (lost_) return VI_ERROR_CONN_LOST;
        NoSigpipe guard;
        clnt_stat s = clnt_call(core_, procedure, encode, reinterpret_cast<char*>(args), decode,
                                reinterpret_cast<char*>(result), tv_of(ms));
        ViStatus status = rpc_status(s);
        if (status == VI_ERROR_CONN_LOST) lost_ = true;
        return status;
    }

    CLIENT* core_;
    std::int32_t lid_;
    std::uint32_t maxRecv_;
    bool lost_ = false;
    bool unread_ = false; // a reply may be left in the instrument
};

} // namespace

OpenResult open_vxi11(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why) {
    const unsigned long long deadline = now_ms() + timeoutMs;
    // What is left of the open time-out, at least 1 ms, so a step that starts late still gets a
    // non-zero RPC time-out.
    auto left = [&] {
        return std::max<unsigned>(1, static_cast<unsigned>(deadline - std::min(deadline, now_ms())));
    };
    int port = r.port;
    // A port in the resource skips the port mapper; otherwise a port mapper failure ends the open
    // with the status and why that core_port set. The port mapper query gets the full timeoutMs,
    // and the later steps only what is left.
    if (port == 0 && (port = core_port(r.host, timeoutMs, status, why)) == 0) return nullptr;
    int fd = tcp_connect(r.host, port, left(), status, why);
    if (fd < 0) {
        *why = "no VXI-11 instrument answers at " + r.host + " (" + *why + ")";
        return nullptr;
    }
    CLIENT* core = rpc_client(fd, vxi11::kCoreProgram, vxi11::kVersion);
    if (!core) {
        ::close(fd);
        *status = VI_ERROR_IO;
        *why = "cannot start an RPC client for " + r.host;
        return nullptr;
    }
    // Client ids come from one counter for the whole process, so each link gets its own id, even
    // when opens run concurrently.
    static std::atomic<std::int32_t> client_id{1};
    vxi11::CreateLinkParms p;
    p.clientId = client_id++;
    p.device = r.device;
    vxi11::CreateLinkResp resp;
    NoSigpipe guard;
    clnt_stat s = clnt_call(core, vxi11::kCreateLink, vxi11::proc(vxi11::xdr_create_link_parms),
                            reinterpret_cast<char*>(&p), vxi11::proc(vxi11::xdr_create_link_resp),
                            reinterpret_cast<char*>(&resp), tv_of(left()));
    // An RPC that succeeds but carries a device error means the instrument refused the device
    // name, reported as not found; an RPC failure keeps its own status.
    if (s != RPC_SUCCESS || resp.error != vxi11::kNoError) {
        *status = s == RPC_SUCCESS ? VI_ERROR_RSRC_NFOUND : rpc_status(s);
        *why = s == RPC_SUCCESS ? "the VXI-11 instrument at " + r.host + " has no device \"" + r.device +
                                      "\" (error " + std::to_string(resp.error) + ")"
                                : "create_link at " + r.host + " failed: " + rpc_text(core);
        // Destroying the client also closes the socket, as rpc_client arranged.
        clnt_destroy(core);
        return nullptr;
    }
    // The Vxi11 object takes over the client and, through it, the socket.
    return std::make_unique<Vxi11>(core, resp.lid, resp.maxRecvSize);
}

} // namespace qvvisa
