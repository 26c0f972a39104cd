// The bench's SCPI instruments, each on its own thread: a loopback TCP listener or a
// pseudo-terminal, the instrument model behind it, a log of what it received and the fault asked for.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "lan_server.h"
#include "scpibench/bench_entry.h"
#include "scpibench/scpi_dmm.h"
#include "scpibench/scpibench.h"
#include "switchbench/bench.h"

namespace qvscpi {

namespace {

// This produces the case-insensitive key used by the instrument map.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void sleep_s(double s) {
    if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Writes everything unless the reader stops taking bytes for two seconds.
bool send_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        // The pseudo-terminal master is not a socket, so send fails with ENOTSOCK there and write
        // is used instead.
        if (w < 0 && errno == ENOTSOCK) w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        // The descriptors are non-blocking. A would-block or a zero-byte write waits up to 2000 ms
        // for room, and a timeout or poll error gives false.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
    }
    return true;
}

// benchResource is the resource as configured, and live is the address clients actually open. A
// line link, serial or socket, is served by thread running run(); a VXI-11 or HiSLIP link is
// served by lan, whose threads call ask.
struct Instrument {
    std::string benchResource;
    std::string live;
    bool serial = false;
    double timeScale = 1.0;
    std::mutex mutex; // model, log and fault
    std::unique_ptr<ScpiDmm> dmm;
    // The latest messages only: a bench left running for hours (a soak, a continuous run) would
    // otherwise keep every command it was ever sent.
    static constexpr std::size_t kLogKept = 4096;
    std::deque<std::string> received;
    Fault fault = Fault::None;
    int faultMs = 0;
    int faultAfter = 0; // replies still answered properly before the fault begins
    std::atomic<bool> quitting{false};
    int listenFd = -1, masterFd = -1, slaveFd = -1;
    // The destructor writes one byte into this pipe to wake run() out of poll.
    int wake[2] = {-1, -1};
    std::thread thread;
    Link link = Link::Socket;
    std::string device;             // VXI-11 or HiSLIP device name
    std::unique_ptr<LanServer> lan; // the VXI-11 or HiSLIP server in front of it

    bool stopping() const { return quitting.load(); }
    // The fault may be taken back while the instrument misbehaves.
    bool still(Fault f) {
        std::lock_guard lock(mutex);
        return fault == f;
    }

    ~Instrument() {
        quitting = true;
        // The LAN server is destroyed first, while dmm and mutex, which its threads reach through
        // ask, still exist.
        lan.reset();
        if (wake[1] >= 0) (void)!::write(wake[1], "x", 1);
        if (thread.joinable()) thread.join();
        for (int fd : {listenFd, masterFd, slaveFd, wake[0], wake[1]})
            if (fd >= 0) ::close(fd);
    }

    // Seconds one character takes on the serial line at its present settings.
    double char_seconds() const {
        termios t{};
        // Zero is returned when there is no serial line, or when the speed is not in the table, so
        // no line delay is added.
        if (slaveFd < 0 || ::tcgetattr(slaveFd, &t) != 0) return 0;
        static const std::map<speed_t, double> bauds{{B300, 300},       {B1200, 1200},     {B2400, 2400},
                                                     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
                                                     {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
                                                     {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
        auto it = bauds.find(::cfgetospeed(&t));
        if (it == bauds.end()) return 0;
        // Example: 9600 baud with 8 data bits, no parity and one stop bit gives 1 + 8 + 0 + 1 = 10
        // bits, so 10 / 9600 ≈ 1.04 ms per character.
        int bits = 1 + ((t.c_cflag & CSIZE) == CS7 ? 7 : 8) + ((t.c_cflag & PARENB) ? 1 : 0) +
                   ((t.c_cflag & CSTOPB) ? 2 : 1);
        return bits / it->second;
    }

    // One program message through the instrument: logged, executed, its measuring time spent, the
    // reply shaped by the fault in force where the fault is in the reply itself.
    Reply ask(std::string line) {
        Reply r;
        double busy = 0;
        {
            std::lock_guard lock(mutex);
            received.push_back(line); // as it came, a carriage return included
            if (received.size() > kLogKept) received.pop_front();
            // The carriage return is kept in the log but stripped before the model sees the line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            r.text = dmm->execute(line);
            // Example: a busy time of 0.2 s with a time_scale of 0.5 means a sleep of 0.1 s.
            busy = dmm->busy_seconds() * timeScale;
            r.fault = fault;
            r.ms = faultMs;
            // Only replies count down faultAfter. With after = 3, replies one to three are
            // answered properly and the fault starts at the fourth.
            if (!r.text.empty() && faultAfter > 0) {
                --faultAfter;
                r.fault = Fault::None;
            }
        }
        // The sleeps happen outside the lock, so log, clear_log and set_fault are not held up
        // while the instrument measures.
        sleep_s(busy);
        if (serial)
            sleep_s(char_seconds() *
                    static_cast<double>(line.size() + 1 + (r.text.empty() ? 0 : r.text.size() + 1)));
        if (r.text.empty()) return r;
        // These faults rewrite the text itself, so line links and LAN links carry them alike.
        // Flood's 1 MiB text is left unterminated.
        if (r.fault == Fault::Garbage) r.text = "#?!garbage";
        if (r.fault == Fault::Nul) r.text = std::string("+1.00\0\0\0E+02", 12);
        if (r.fault == Fault::Flood) {
            r.text.assign(1 << 20, '1');
            r.terminated = false;
        }
        return r;
    }

    // Handles one received line; false when the connection is to be cut.
    bool handle(int fd, const std::string& line) {
        Reply r = ask(line);
        if (r.text.empty()) return true;
        switch (r.fault) {
        case Fault::NoAnswer:
        case Fault::ProtocolError: // a line link has no protocol to fail: nothing comes back
            return true;
        case Fault::LateAnswer:
            sleep_s(r.ms / 1000.0);
            break;
        case Fault::Cut:
            // On TCP, returning false makes run close the socket. On a serial line, true keeps
            // reading, and the reply is simply dropped.
            return serial; // a serial line just goes quiet
        case Fault::Flood: {
            // With a time, bytes without end until it runs out or the fault is taken back.
            if (r.ms <= 0) break;
            const std::string flood(4096, '1');
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.ms);
            do {
                if (!send_all(fd, flood.data(), flood.size())) return false;
            } while (std::chrono::steady_clock::now() < until && !stopping() && still(Fault::Flood));
            return true;
        }
        case Fault::Split: {
            r.text += '\n';
            // The reply is cut into at most three pieces with a pause of r.ms after each. Example:
            // "+1.0\n" has size 5, so third is 2 and the pieces are 2, 2 and 1 bytes.
            std::size_t third = r.text.size() / 3 + 1;
            for (std::size_t at = 0; at < r.text.size(); at += third) {
                if (!send_all(fd, r.text.data() + at, std::min(third, r.text.size() - at))) return false;
                sleep_s(r.ms / 1000.0);
            }
            return true;
        }
        default:
            break;
        }
        if (r.terminated) r.text += '\n';
        return send_all(fd, r.text.data(), r.text.size());
    }

    // Feeds bytes of one connection; false when it is to be closed.
    bool feed(int fd, std::string* buffer, const char* data, std::size_t n) {
        buffer->append(data, n);
        // Lines are split on '\n' only, and a trailing carriage return is left for ask to strip.
        for (std::size_t nl; (nl = buffer->find('\n')) != std::string::npos;) {
            std::string line = buffer->substr(0, nl);
            buffer->erase(0, nl + 1);
            if (!handle(fd, line)) return false;
        }
        // A line that never ends must not eat the memory.
        if (buffer->size() > 65536) buffer->clear();
        return true;
    }

    void run() {
        // A serial line keeps its unfinished bytes under key -1, because it has no client
        // descriptor. The cleanup below skips that key.
        std::map<int, std::string> clients; // fd -> bytes of an unfinished line
        const int source = serial ? masterFd : listenFd;
        for (;;) {
            // Slot 0 is the wake pipe and slot 1 is the pty master or the listener. The remaining
            // slots are the TCP clients, in map order.
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {source, POLLIN, 0}};
            for (auto& c : clients)
                fds.push_back({c.first, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) break;
            char data[4096];
            if (fds[1].revents & POLLIN) {
                if (serial) {
                    ssize_t n = ::read(masterFd, data, sizeof data);
                    if (n > 0) feed(masterFd, &clients[-1], data, static_cast<std::size_t>(n));
                } else {
                    int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    // A new client starts with an empty line buffer.
                    if (c >= 0) clients[c];
                }
            } else if (fds[1].revents & (POLLHUP | POLLERR)) {
                // no one holds the terminal at the moment
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                int fd = fds[i].fd;
                ssize_t n = ::recv(fd, data, sizeof data, 0);
                // A client is closed on end of file, on a read error, or when a Cut fault makes
                // feed return false.
                if (n <= 0 || !feed(fd, &clients[fd], data, static_cast<std::size_t>(n))) {
                    ::close(fd);
                    clients.erase(fd);
                }
            }
        }
        for (auto& c : clients)
            if (c.first >= 0) ::close(c.first);
    }

    std::string open_tcp() {
        // The listener is non-blocking so that accept4 in run never blocks the loop. Clients are
        // accepted non-blocking too, which is why send_all polls.
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listenFd, 8) != 0 || ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return std::string("cannot listen on loopback: ") + std::strerror(errno);
        live = "TCPIP0::127.0.0.1::" + std::to_string(ntohs(a.sin_port)) + "::SOCKET";
        return {};
    }

    std::string open_pty() {
        masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0)
            return std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        char name[128];
        if (::ptsname_r(masterFd, name, sizeof name) != 0) return "cannot name the pseudo-terminal";
        // Held open so that the line stays up between the program's sessions.
        slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveFd < 0) return std::string("cannot open ") + name;
        termios t{};
        ::tcgetattr(slaveFd, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(slaveFd, TCSANOW, &t);
        ::fcntl(masterFd, F_SETFL, O_NONBLOCK);
        live = std::string("ASRL") + name + "::INSTR";
        return {};
    }

    std::string start() {
        // LAN links use neither the wake pipe nor run(). Their server threads answer through ask.
        if (link == Link::Vxi11 || link == Link::Hislip) {
            std::string why;
            auto respond = [this](const std::string& line) { return ask(line); };
            lan = link == Link::Vxi11 ? start_vxi11_server(device, respond, &why)
                                      : start_hislip_server(device, respond, &why);
            if (lan) live = lan->live();
            return why;
        }
        if (::pipe2(wake, O_CLOEXEC) != 0) return "cannot make a pipe";
        std::string why = serial ? open_pty() : open_tcp();
        if (!why.empty()) return why;
        thread = std::thread([this] { run(); });
        return {};
    }
};

// all_mutex guards instruments, started_dmms and start_error. It is always taken before any
// Instrument::mutex.
std::mutex all_mutex;
std::map<std::string, std::unique_ptr<Instrument>> instruments; // by upper-case bench resource
// started_dmms holds the dump of the list the running instruments came from, so the next call can
// tell whether the configuration changed.
std::string started_dmms;                                       // the "dmms" list they came from
std::string start_error;

Instrument* find(const std::string& benchResource) {
    auto it = instruments.find(upper(benchResource));
    return it == instruments.end() ? nullptr : it->second.get();
}

std::string start_locked() {
    // The environment is loaded again on every call, so a changed "dmms" list is noticed the next
    // time any entry point runs.
    if (std::string why = qvbench::load_from_environment(); !why.empty()) return why;
    const nlohmann::json dmms = qvbench::dmms();
    // When the list is unchanged, the cached outcome is returned, including an earlier error,
    // without restarting anything.
    if (dmms.dump() == started_dmms) return start_error;
    // Clearing the map destroys every Instrument, whose destructor stops its threads and closes
    // its descriptors before the new set is built.
    instruments.clear();
    started_dmms = dmms.dump();
    start_error.clear();
    for (std::size_t i = 0; i < dmms.size(); ++i) {
        const auto& e = dmms[i];
        if (!is_emulator_entry(e)) continue;
        EmulatorEntry entry;
        // Instruments built before a failing entry stay in the map, and the error is cached for
        // the same list.
        if (std::string why = read_emulator_entry(e, i, &entry); !why.empty()) return start_error = why;
        const std::string where = "dmms[" + std::to_string(i) + "]";
        auto inst = std::make_unique<Instrument>();
        inst->benchResource = entry.resource;
        inst->serial = entry.serial;
        inst->link = entry.link;
        inst->device = entry.device;
        inst->timeScale = entry.timeScale;
        inst->fault = entry.fault;
        inst->faultMs = entry.faultMs;
        inst->faultAfter = entry.faultAfter;
        const std::string r = upper(inst->benchResource);
        const int dmmNumber = static_cast<int>(i);
        inst->dmm =
            std::make_unique<ScpiDmm>(entry.model, [dmmNumber] { return qvbench::dmm_reading(dmmNumber); });
        // find upper-cases the resource, so two resources that differ only in case count as
        // duplicates.
        if (find(inst->benchResource)) return start_error = where + ".resource: used twice";
        if (std::string why = inst->start(); !why.empty()) return start_error = where + ": " + why;
        instruments[r] = std::move(inst);
    }
    return {};
}

} // namespace

std::string start() {
    std::lock_guard lock(all_mutex);
    return start_locked();
}

std::string live_resource(const std::string& benchResource) {
    std::lock_guard lock(all_mutex);
    // An empty result means the bench could not start or the resource is not one of its
    // instruments.
    if (!start_locked().empty()) return {};
    Instrument* i = find(benchResource);
    return i ? i->live : std::string();
}

std::vector<std::string> log(const std::string& benchResource) {
    std::lock_guard lock(all_mutex);
    Instrument* i = find(benchResource);
    if (!i) return {};
    // The copy is taken under the instrument's lock, so a reply logged at the same moment is
    // either fully in it or absent.
    std::lock_guard l(i->mutex);
    return {i->received.begin(), i->received.end()};
}

void clear_log(const std::string& benchResource) {
    std::lock_guard lock(all_mutex);
    if (Instrument* i = find(benchResource)) {
        std::lock_guard l(i->mutex);
        i->received.clear();
    }
}

void set_fault(const std::string& benchResource, Fault fault, int ms) {
    std::lock_guard lock(all_mutex);
    if (Instrument* i = find(benchResource)) {
        std::lock_guard l(i->mutex);
        i->fault = fault;
        i->faultMs = ms;
        // faultAfter is zeroed so that the new fault applies from the very next reply.
        i->faultAfter = 0;
    }
}

void stop() {
    std::lock_guard lock(all_mutex);
    instruments.clear();
    // Forgetting the started list makes the next start rebuild the bench even from an unchanged
    // configuration.
    started_dmms.clear();
    start_error.clear();
}

} // namespace qvscpi

extern "C" __attribute__((visibility("default"))) int qvscpi_bench_resource(const char* resource, char* live,
                                                                            int size) {
    // The function returns 1 when the resource is known, 0 when it is unknown or the arguments are
    // unusable, and -1 when the bench failed to start, with the reason written into live.
    if (!resource || !live || size <= 0) return 0;
    std::lock_guard lock(qvscpi::all_mutex);
    std::string why = qvscpi::start_locked();
    std::string text;
    int known = 0;
    if (!why.empty()) {
        text = "VIRTUAL BENCH: " + why;
        known = -1;
    } else if (qvscpi::Instrument* i = qvscpi::find(resource)) {
        text = i->live;
        known = 1;
    }
    // snprintf truncates to size - 1 characters and always NUL-terminates, because size is
    // positive.
    std::snprintf(live, static_cast<std::size_t>(size), "%s", text.c_str());
    return known;
}

// The result is one bench resource per line in the map's upper-case key order. The count covers
// every instrument even when the text is truncated, and it is 0 when the bench fails to start.
extern "C" __attribute__((visibility("default"))) int qvscpi_bench_resources(char* resources, int size) {
    if (!resources || size <= 0) return 0;
    std::lock_guard lock(qvscpi::all_mutex);
    std::string text;
    int count = 0;
    if (qvscpi::start_locked().empty()) {
        for (const auto& [key, instrument] : qvscpi::instruments) {
            text += instrument->benchResource + "\n";
            ++count;
        }
    }
    std::snprintf(resources, static_cast<std::size_t>(size), "%s", text.c_str());
    return count;
}
