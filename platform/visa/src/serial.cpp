// ASRL resources: a serial line through termios, locked against a second user.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "fd_io.h"
#include "transport.h"

namespace qvvisa {

namespace {

// Maps a rate in baud to its termios constant. Any rate not listed gives 0, which apply turns into
// VI_ERROR_NSUP_ATTR_STATE before changing the line.
speed_t speed_of(unsigned baud) {
    switch (baud) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return 0;
    }
}

class SerialLine : public FdTransport {
public:
    explicit SerialLine(int fd) : FdTransport(fd, false) {}
    // Runs before the FdTransport destructor closes the descriptor, so the lock is released on a
    // file that is still open.
    ~SerialLine() override { ::flock(fd(), LOCK_UN); }
    ViStatus apply(const LineSettings& line) override {
        termios t{};
        if (::tcgetattr(fd(), &t) != 0) return VI_ERROR_IO;
        ::cfmakeraw(&t);
        speed_t speed = speed_of(line.baud);
        if (speed == 0) return VI_ERROR_NSUP_ATTR_STATE;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        // The size, parity, stop and hardware flow bits are cleared before being set, so nothing
        // from an earlier apply or another program lingers.
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
        t.c_cflag |= CLOCAL | CREAD;
        switch (line.dataBits) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        // Any data bit count other than 5, 6 or 7 gives 8.
        default:
            t.c_cflag |= CS8;
            break;
        }
        if (line.parity == VI_ASRL_PAR_ODD) t.c_cflag |= PARENB | PARODD;
        if (line.parity == VI_ASRL_PAR_EVEN) t.c_cflag |= PARENB;
        // Mark and space parity both use CMSPAR, and PARODD picks mark.
        if (line.parity == VI_ASRL_PAR_MARK) t.c_cflag |= PARENB | PARODD | CMSPAR;
        if (line.parity == VI_ASRL_PAR_SPACE) t.c_cflag |= PARENB | CMSPAR;
        if (line.stopBits == VI_ASRL_STOP_TWO) t.c_cflag |= CSTOPB;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        if (line.flow & VI_ASRL_FLOW_XON_XOFF) t.c_iflag |= IXON | IXOFF;
        if (line.flow & VI_ASRL_FLOW_RTS_CTS) t.c_cflag |= CRTSCTS;
        // Reads return at once with whatever is there; waiting is left to the time-limited I/O of
        // FdTransport on the non-blocking descriptor.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        return ::tcsetattr(fd(), TCSANOW, &t) == 0 ? VI_SUCCESS : VI_ERROR_IO;
    }
};

} // namespace

OpenResult open_serial(const Resource& r, const LineSettings& line, ViStatus* status, std::string* why) {
    // The line is opened non-blocking and without becoming the controlling terminal. A missing
    // device is reported as not found, EBUSY as busy, and other errors as VI_ERROR_IO.
    int fd = ::open(r.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        *status = e == ENOENT || e == ENXIO || e == ENODEV ? VI_ERROR_RSRC_NFOUND
                  : e == EBUSY                             ? VI_ERROR_RSRC_BUSY
                                                           : VI_ERROR_IO;
        *why = "cannot open " + r.path + ": " + std::strerror(e);
        return nullptr;
    }
    // A path that opens but is not a terminal, such as an ordinary file, is refused.
    if (!::isatty(fd)) {
        ::close(fd);
        *status = VI_ERROR_RSRC_NFOUND;
        *why = r.path + " is not a serial device";
        return nullptr;
    }
    // One user per line: another program (or session) holding it makes this one busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        *status = VI_ERROR_RSRC_BUSY;
        *why = r.path + " is in use by another program";
        return nullptr;
    }
    auto t = std::make_unique<SerialLine>(fd);
    *status = t->apply(line);
    // On failure t goes out of scope, which unlocks and closes the descriptor. After success,
    // bytes queued before the settings took effect are flushed.
    if (*status != VI_SUCCESS) {
        *why = "cannot set up " + r.path + " (" + std::to_string(line.baud) + " baud)";
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return t;
}

} // namespace qvvisa
