// TCPIP::host::port::SOCKET: a plain TCP connection.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fd_io.h"
#include "transport.h"

namespace qvvisa {

namespace {

// Connects without blocking past the time-out.
int connect_within(const addrinfo* ai, unsigned timeoutMs, int* error) {
    // The socket is made non-blocking so that connect returns at once and the wait is bounded by
    // fd_poll below; SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) return *error = errno, -1;
    // A zero return means the connection completed at once; the descriptor is returned still
    // non-blocking.
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    // A non-blocking connect has finished when the socket becomes writable, but a failed attempt
    // also makes it writable, so the outcome is read from SO_ERROR.
    pollfd p{fd, POLLOUT, 0};
    int n = fd_poll(&p, timeoutMs);
    int soError = 0;
    socklen_t len = sizeof soError;
    // No event within the time-out counts as ETIMEDOUT, which tcp_connect turns into VI_ERROR_TMO;
    // a failed poll keeps its errno.
    if (n <= 0)
        soError = n == 0 ? ETIMEDOUT : errno;
    else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
        soError = errno;
    if (soError != 0) {
        *error = soError;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int tcp_connect(const std::string& host, int port, unsigned timeoutMs, ViStatus* status, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        *status = VI_ERROR_RSRC_NFOUND;
        *why = "the host \"" + host + "\" is unknown (" + gai_strerror(rc) + ")";
        return -1;
    }
    int error = 0;
    int fd = -1;
    // Each address getaddrinfo returned is tried in turn, each with the full timeoutMs, until one
    // connects; error keeps the errno of the last failure.
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next)
        fd = connect_within(ai, timeoutMs, &error);
    ::freeaddrinfo(list);
    // Only a time-out maps to VI_ERROR_TMO; a refusal, an unreachable host or any other error
    // reports the resource as not found.
    if (fd < 0) {
        *status = error == ETIMEDOUT ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
        *why = "cannot connect to " + host + " port " + service + ": " + std::strerror(error);
        return -1;
    }
    // Commands and replies are short: send each at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

OpenResult open_tcp_socket(const Resource& r, unsigned timeoutMs, ViStatus* status, std::string* why) {
    // On failure tcp_connect has already filled status and why, so nullptr is all that is left to
    // return.
    int fd = tcp_connect(r.host, r.port, timeoutMs, status, why);
    return fd < 0 ? nullptr : std::make_unique<FdTransport>(fd, true);
}

} // namespace qvvisa
