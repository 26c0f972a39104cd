// Time-limited I/O on a non-blocking descriptor, shared by the socket and serial transports.
#pragma once

#include <cstddef>

#include <poll.h>

#include "transport.h"
#include "visa/visa.h"

namespace qvvisa {

// poll() that resumes after signals, with a time-out in milliseconds; the count of ready
// descriptors, 0 on time-out, -1 on error.
int fd_poll(pollfd* p, unsigned timeoutMs);
// Writes every byte or fails with VI_ERROR_TMO / VI_ERROR_CONN_LOST / VI_ERROR_IO.
ViStatus fd_write(int fd, const void* data, std::size_t count, unsigned timeoutMs, std::size_t* written,
                  bool socket);
// Reads what is there (at least one byte) within the time-out. End of file is a lost connection.
ViStatus fd_read_some(int fd, void* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                      bool socket);

// A transport on one non-blocking descriptor, a socket or a serial line, which it closes at the end.
class FdTransport : public Transport {
public:
    FdTransport(int fd, bool socket) : fd_(fd), socket_(socket) {}
    ~FdTransport() override;
    FdTransport(const FdTransport&) = delete;
    FdTransport& operator=(const FdTransport&) = delete;
    ViStatus write(const unsigned char* data, std::size_t count, bool end, unsigned timeoutMs,
                   std::size_t* written) override;
    ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                       bool* end) override;

protected:
    int fd() const { return fd_; }

private:
    int fd_;
    bool socket_;
};

} // namespace qvvisa
