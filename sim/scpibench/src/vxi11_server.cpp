// VXI-11 instruments of the bench: the core channel (create_link, device_write, device_read,
// device_clear, destroy_link) and the abort channel, served through libtirpc on one thread for all
// instruments (its service table is process-wide). They are not registered with the machine's port
// mapper: each names its port in the resource it answers under, so two benches never meet.
#include <rpc/rpc.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "lan_server.h"
#include "vxi11_xdr.h"

namespace qvscpi {

namespace {

using Clock = std::chrono::steady_clock;

// One reply waiting to be read. bytes include the '\n' when terminated, and ready is the earliest
// time device_read may hand it out.
struct Message {
    std::string bytes;
    bool terminated = true;
    Clock::time_point ready;
};

struct Instrument;

// Per link: input holds written bytes not yet ending in a line feed, and output queues the
// replies. fault and ms come from the last answer and decide how reads behave.
struct LinkState {
    Instrument* instrument = nullptr;
    std::string input;
    std::deque<Message> output;
    std::size_t offset = 0; // bytes of output.front() already read
    Fault fault = Fault::None;
    int ms = 0;
};

// Owned by Vxi11Server. byPort maps both of its listening ports to it.
struct Instrument {
    std::string device;
    Responder respond;
    SVCXPRT* core = nullptr;
    SVCXPRT* abort = nullptr;
};

// The service thread: runs libtirpc's service loop and every change to its tables.
class Service {
public:
    static Service& get() {
        // Made once and never deleted, so the detached thread always has an object to run on.
        static Service* s = new Service; // lives as long as the process: its thread never ends
        return *s;
    }

    // Runs `task` on the service thread and waits for it.
    void run(const std::function<void()>& task) {
        std::unique_lock lock(mutex_);
        // Tickets count the posted tasks. Waiting until finished_ reaches the ticket means this
        // task and every task before it have run. Calling run() from the service thread would wait
        // forever.
        const std::uint64_t ticket = ++posted_;
        tasks_.push_back(task);
        (void)!::write(wake_[1], "x", 1);
        done_.wait(lock, [&] { return finished_ >= ticket; });
    }

    std::map<int, Instrument*> byPort; // core and abort ports; service thread only
    // Link ids come from nextLink, which only grows, so ids are never reused.
    std::map<std::int32_t, LinkState> links;
    std::int32_t nextLink = 1;

private:
    Service() {
        (void)!::pipe2(wake_, O_CLOEXEC | O_NONBLOCK);
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        // replies to a client that went away fail with EPIPE instead of ending the process
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            // The poll set is rebuilt every round from libtirpc's svc_pollfd, with the wake pipe
            // added last.
            std::vector<pollfd> fds(svc_pollfd, svc_pollfd + svc_max_pollfd);
            fds.push_back({wake_[0], POLLIN, 0});
            int n = ::poll(fds.data(), fds.size(), -1);
            // EINTR is retried. Any other poll error ends the loop and the thread.
            if (n < 0 && errno != EINTR) return;
            // When the pipe is ready, the tasks run and the other ready descriptors are skipped
            // for this round, because a task may have destroyed their transports. The next poll
            // reports them again.
            if (n > 0 && fds.back().revents) {
                --n;
                char drain[64];
                while (::read(wake_[0], drain, sizeof drain) > 0) {
                }
                run_tasks();
                continue; // the table may have changed under the poll set
            }
            // Passes the count of ready descriptors without the pipe, so the pipe is never handed
            // to libtirpc.
            if (n > 0) svc_getreq_poll(fds.data(), n);
        }
    }

    void run_tasks() {
        // The lock is released around each task so callers can post more. finished_ counts each
        // task, and waiters are woken once the queue is empty.
        std::unique_lock lock(mutex_);
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            ++finished_;
        }
        done_.notify_all();
    }

    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> tasks_;
    std::uint64_t posted_ = 0, finished_ = 0;
};

int local_port(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // Returns 0 on failure. An accepted connection has the listener's port, which is how dispatch
    // finds the instrument.
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? ntohs(a.sin_port) : 0;
}

template <typename A> bool get_args(SVCXPRT* x, bool_t (*f)(XDR*, A*), A* a) {
    if (svc_getargs(x, vxi11::proc(f), reinterpret_cast<char*>(a))) return true;
    // On a decode failure the client gets a decode error, and the caller just returns.
    svcerr_decode(x);
    return false;
}

template <typename R> void reply(SVCXPRT* x, bool_t (*f)(XDR*, R*), R* r) {
    svc_sendreply(x, vxi11::proc(f), reinterpret_cast<char*>(r));
}

// The link of `lid` when it belongs to the instrument behind this connection.
LinkState* link_of(Instrument* inst, std::int32_t lid) {
    auto& links = Service::get().links;
    auto it = links.find(lid);
    // The owner check makes a link id of another instrument on the bench read as invalid.
    return it != links.end() && it->second.instrument == inst ? &it->second : nullptr;
}

bool same_name(const std::string& a, const std::string& b) {
    // Compares in any case, and the lengths must match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

void sleep_until(Clock::time_point t) {
    std::this_thread::sleep_until(t);
}

void device_write(Instrument* inst, SVCXPRT* x) {
    vxi11::WriteParms p;
    if (!get_args(x, vxi11::xdr_write_parms, &p)) return;
    vxi11::WriteResp r;
    LinkState* link = link_of(inst, p.lid);
    if (!link) {
        r.error = vxi11::kInvalidLink;
        return reply(x, vxi11::xdr_write_resp, &r);
    }
    // The answer of the last line sets the link's fault and ms. Replies that are empty or have the
    // NoAnswer fault queue nothing, and LateAnswer moves ready later by ms.
    link->input.append(p.data.begin(), p.data.end());
    r.size = static_cast<std::uint32_t>(p.data.size());
    // The reply goes out before the instrument works, as a real one takes the bytes first.
    reply(x, vxi11::xdr_write_resp, &r);
    // kFlagEnd marks the end of the message, so leftover bytes without a line feed still form a
    // line.
    for (const std::string& line : take_lines(&link->input, (p.flags & vxi11::kFlagEnd) != 0)) {
        Reply answer = inst->respond(line);
        link->fault = answer.fault;
        link->ms = answer.ms;
        if (answer.text.empty() || answer.fault == Fault::NoAnswer) continue;
        // An unterminated reply gets no line feed, and reading it never sets END.
        Message m{answer.text + (answer.terminated ? "\n" : ""), answer.terminated, Clock::now()};
        if (answer.fault == Fault::LateAnswer) m.ready += std::chrono::milliseconds(answer.ms);
        link->output.push_back(std::move(m));
    }
}

void device_read(Instrument* inst, SVCXPRT* x) {
    vxi11::ReadParms p;
    if (!get_args(x, vxi11::xdr_read_parms, &p)) return;
    vxi11::ReadResp r;
    LinkState* link = link_of(inst, p.lid);
    if (!link) {
        r.error = vxi11::kInvalidLink;
        return reply(x, vxi11::xdr_read_resp, &r);
    }
    // A read runs on the service thread, so while it sleeps no other instrument is served.
    const bool pending = !link->output.empty();
    // With the Cut fault the socket is shut down and no reply is sent.
    if (pending && link->fault == Fault::Cut) {
        ::shutdown(x->xp_fd, SHUT_RDWR); // the link drops with the query unanswered
        return;
    }
    // With the ProtocolError fault the queued replies are dropped and the client gets an RPC
    // system error.
    if (pending && link->fault == Fault::ProtocolError) {
        link->output.clear();
        return svcerr_systemerr(x);
    }
    // ioTimeout is in ms. If nothing is queued, or the reply is ready only after the deadline, the
    // read waits the whole timeout and reports kIoTimeout. The reply stays queued.
    const auto deadline = Clock::now() + std::chrono::milliseconds(p.ioTimeout);
    if (!pending || link->output.front().ready > deadline) {
        sleep_until(deadline);
        r.error = vxi11::kIoTimeout;
        return reply(x, vxi11::xdr_read_resp, &r);
    }
    sleep_until(link->output.front().ready);
    const Message& m = link->output.front();
    std::size_t n = std::min<std::size_t>(p.requestSize, m.bytes.size() - link->offset);
    // With the Split fault each read returns at most 3 bytes, after a pause of ms.
    if (link->fault == Fault::Split) {
        n = std::min<std::size_t>(n, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(link->ms));
    }
    // The term character ends the read early at its first place within the n bytes, and that
    // character is included.
    if (p.flags & vxi11::kFlagTermChar) {
        auto at = m.bytes.find(p.termChar, link->offset);
        if (at != std::string::npos && at < link->offset + n) {
            n = at - link->offset + 1;
            r.reason |= vxi11::kReasonChar;
        }
    }
    r.data.assign(m.bytes.begin() + static_cast<long>(link->offset),
                  m.bytes.begin() + static_cast<long>(link->offset + n));
    link->offset += n;
    // A finished message sets END only if it was terminated. Then the queue moves on and the
    // offset goes back to 0.
    if (link->offset == m.bytes.size()) {
        if (m.terminated) r.reason |= vxi11::kReasonEnd;
        link->output.pop_front();
        link->offset = 0;
    }
    // Example: requestSize 3 on "1.5\n" returns "1.5" with the request-count reason. The next read
    // returns "\n" with END.
    if (!(r.reason & vxi11::kReasonEnd) && n == p.requestSize) r.reason |= vxi11::kReasonRequestCount;
    reply(x, vxi11::xdr_read_resp, &r);
}

void dispatch(svc_req* rq, SVCXPRT* x) {
    auto& s = Service::get();
    // The instrument is found from the connection's local port. NULLPROC is answered before that
    // lookup.
    const int port = local_port(x->xp_fd);
    auto found = s.byPort.find(port);
    if (rq->rq_proc == NULLPROC) {
        svc_sendreply(x, reinterpret_cast<xdrproc_t>(reinterpret_cast<void*>(xdr_void)), nullptr);
        return;
    }
    if (found == s.byPort.end()) return svcerr_systemerr(x);
    Instrument* inst = found->second;
    // On the abort channel only DEVICE_ABORT is answered. It reports whether the link is valid and
    // does nothing else.
    if (rq->rq_prog == vxi11::kAbortProgram) {
        vxi11::LinkId id;
        if (!get_args(x, vxi11::xdr_link_id, &id)) return;
        vxi11::ErrorResp r{link_of(inst, id.lid) ? vxi11::kNoError : vxi11::kInvalidLink};
        return rq->rq_proc == vxi11::kDeviceAbort ? reply(x, vxi11::xdr_error_resp, &r) : svcerr_noproc(x);
    }
    switch (rq->rq_proc) {
    case vxi11::kCreateLink: {
        vxi11::CreateLinkParms p;
        if (!get_args(x, vxi11::xdr_create_link_parms, &p)) return;
        vxi11::CreateLinkResp r;
        if (!same_name(p.device, inst->device)) {
            r.error = vxi11::kNotAccessible;
        } else {
            r.lid = s.nextLink++;
            s.links[r.lid].instrument = inst;
            // The reply names the abort listener's port and a receive limit of 1 MiB.
            r.abortPort = static_cast<std::uint16_t>(inst->abort->xp_port);
            r.maxRecvSize = 1u << 20;
        }
        return reply(x, vxi11::xdr_create_link_resp, &r);
    }
    case vxi11::kDeviceWrite:
        return device_write(inst, x);
    case vxi11::kDeviceRead:
        return device_read(inst, x);
    case vxi11::kDeviceClear:
    case vxi11::kDestroyLink: {
        vxi11::GenericParms p;
        vxi11::LinkId id;
        // Clear and destroy decode different arguments, and both come down to a link id.
        if (rq->rq_proc == vxi11::kDeviceClear ? !get_args(x, vxi11::xdr_generic_parms, &p)
                                               : !get_args(x, vxi11::xdr_link_id, &id))
            return;
        const std::int32_t lid = rq->rq_proc == vxi11::kDeviceClear ? p.lid : id.lid;
        LinkState* link = link_of(inst, lid);
        vxi11::ErrorResp r{link ? vxi11::kNoError : vxi11::kInvalidLink};
        // Clear drops pending input and queued replies and keeps the link's fault.
        if (link && rq->rq_proc == vxi11::kDeviceClear) {
            link->input.clear();
            link->output.clear();
            link->offset = 0;
        } else if (link) {
            s.links.erase(lid);
        }
        return reply(x, vxi11::xdr_error_resp, &r);
    }
    default:
        return svcerr_noproc(x);
    }
}

SVCXPRT* listen_on_loopback(rpcprog_t program) {
    // Binding to port 0 lets the kernel choose a free loopback port, with a backlog of 8.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    SVCXPRT* x = svctcp_create(fd, 0, 0);
    if (!x) {
        ::close(fd);
        return nullptr;
    }
    // If registration fails, svc_destroy releases the transport.
    if (!svc_register(x, program, vxi11::kVersion, dispatch, 0)) {
        svc_destroy(x);
        return nullptr;
    }
    return x;
}

class Vxi11Server : public LanServer {
public:
    // Opens no socket. start() must succeed before live() is called.
    Vxi11Server(std::string device, Responder respond) {
        instrument_.device = std::move(device);
        instrument_.respond = std::move(respond);
    }
    ~Vxi11Server() override {
        // The teardown runs on the service thread, so the tables never change under the loop. It
        // removes both ports, shuts down the connections accepted on them, destroys the listeners
        // and erases this instrument's links.
        Service::get().run([this] {
            auto& s = Service::get();
            for (SVCXPRT* x : {instrument_.core, instrument_.abort}) {
                if (!x) continue;
                const int port = x->xp_port;
                s.byPort.erase(port);
                // connections to it end; the service loop then lets them go
                for (int i = 0; i < svc_max_pollfd; ++i)
                    if (svc_pollfd[i].fd >= 0 && svc_pollfd[i].fd != x->xp_fd &&
                        local_port(svc_pollfd[i].fd) == port)
                        ::shutdown(svc_pollfd[i].fd, SHUT_RDWR);
                svc_destroy(x);
            }
            for (auto it = s.links.begin(); it != s.links.end();)
                it = it->second.instrument == &instrument_ ? s.links.erase(it) : std::next(it);
        });
    }

    std::string start() {
        std::string why;
        // Both listeners are made on the service thread. If one fails, the other stays in
        // instrument_ for the destructor to release.
        Service::get().run([&] {
            instrument_.core = listen_on_loopback(vxi11::kCoreProgram);
            instrument_.abort = listen_on_loopback(vxi11::kAbortProgram);
            if (!instrument_.core || !instrument_.abort) {
                why = "cannot serve VXI-11 on loopback";
                return;
            }
            Service::get().byPort[instrument_.core->xp_port] = &instrument_;
            Service::get().byPort[instrument_.abort->xp_port] = &instrument_;
        });
        return why;
    }

    std::string live() const override {
        // Reads core, which exists only after start() has succeeded.
        return "TCPIP0::127.0.0.1::" + instrument_.device + "," + std::to_string(instrument_.core->xp_port) +
               "::INSTR";
    }

private:
    Instrument instrument_;
};

} // namespace

std::unique_ptr<LanServer> start_vxi11_server(const std::string& device, Responder respond,
                                              std::string* why) {
    auto server = std::make_unique<Vxi11Server>(device, std::move(respond));
    *why = server->start();
    // On failure *why holds the reason, the server is destroyed and nullptr is returned.
    return why->empty() ? std::move(server) : nullptr;
}

std::vector<std::string> take_lines(std::string* input, bool endOfMessage) {
    std::vector<std::string> lines;
    // Each '\n' ends a line and is dropped, while a '\r' stays. "*IDN?\nREAD" gives "*IDN?" and
    // leaves "READ". At the end of the message "READ" is returned too.
    for (std::size_t nl; (nl = input->find('\n')) != std::string::npos;) {
        lines.push_back(input->substr(0, nl));
        input->erase(0, nl + 1);
    }
    if (endOfMessage && !input->empty()) {
        lines.push_back(*input);
        input->clear();
    }
    // A message that never ends must not eat the memory.
    if (input->size() > 65536) input->clear();
    return lines;
}

} // namespace qvscpi
