/*
 * Moves bytes through a file descriptor with a deadline, for both sockets and serial lines.
 * fd_write and fd_read_some first try the system call and poll only when it yields nothing or
 * would block. fd_poll restarts a poll that a signal interrupts, using the time that is left.
 * FdTransport owns the descriptor, closes it on destruction, and forwards its writes and reads to
 * these functions.
 */
#include "fd_io.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "transport.h"

namespace qvvisa {

// For example, a 500 ms wait interrupted after 200 ms is restarted with about 300 ms. The result
// is poll's: 0 on time-out, -1 on other errors.
int fd_poll(pollfd* p, unsigned timeoutMs) {
    const unsigned long long deadline = now_ms() + timeoutMs;
    for (;;) {
        unsigned long long now = now_ms();
        int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        int n = ::poll(p, 1, wait);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ViStatus fd_write(int fd, const void* data, std::size_t count, unsigned timeoutMs, std::size_t* written,
                  bool socket) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const unsigned long long deadline = now_ms() + timeoutMs;
    *written = 0;
    while (*written < count) {
        // MSG_NOSIGNAL makes a closed peer fail with EPIPE rather than raise SIGPIPE.
        ssize_t n = socket ? ::send(fd, bytes + *written, count - *written, MSG_NOSIGNAL)
                           : ::write(fd, bytes + *written, count - *written);
        if (n > 0) {
            *written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A broken pipe, a reset or EIO counts as a lost connection; any other error is a plain
        // I/O error.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == EPIPE || errno == ECONNRESET || errno == EIO ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        // After EAGAIN or a zero-byte write, waits for room until the deadline; a poll that times
        // out loops back to the deadline check.
        unsigned long long now = now_ms();
        if (now >= deadline) return VI_ERROR_TMO;
        pollfd p{fd, POLLOUT, 0};
        if (fd_poll(&p, static_cast<unsigned>(deadline - now)) < 0) return VI_ERROR_IO;
    }
    return VI_SUCCESS;
}

ViStatus fd_read_some(int fd, void* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                      bool socket) {
    *got = 0;
    // The reply is usually there already: read first, wait only when nothing is.
    for (bool waited = false;;) {
        ssize_t n = socket ? ::recv(fd, data, count, 0) : ::read(fd, data, count);
        if (n > 0) {
            *got = static_cast<std::size_t>(n);
            return VI_SUCCESS;
        }
        if (n < 0 && errno == EINTR) continue;
        // A socket's end of file is the peer closing; a serial line in raw mode reads 0 bytes
        // when none are there (a hung-up line fails with EIO).
        const bool nothing = n < 0 ? errno == EAGAIN || errno == EWOULDBLOCK : !socket;
        if (!nothing) return VI_ERROR_CONN_LOST;
        // At most one wait per call: if the descriptor polled readable but still yields nothing,
        // the result is a time-out. A zero time-out never waits, which is what flush's drain
        // relies on.
        if (waited || timeoutMs == 0) return VI_ERROR_TMO;
        pollfd p{fd, POLLIN, 0};
        int ready = fd_poll(&p, timeoutMs);
        if (ready == 0) return VI_ERROR_TMO;
        if (ready < 0) return VI_ERROR_IO;
        waited = true;
    }
}

FdTransport::~FdTransport() {
    ::close(fd_);
}

// The END flag is ignored: a plain descriptor has no END signal.
ViStatus FdTransport::write(const unsigned char* data, std::size_t count, bool, unsigned timeoutMs,
                            std::size_t* written) {
    return fd_write(fd_, data, count, timeoutMs, written, socket_);
}

ViStatus FdTransport::read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                                bool* end) {
    *end = false;
    return fd_read_some(fd_, data, count, timeoutMs, got, socket_);
}

} // namespace qvvisa
