// USB::vid::pid::serial::INSTR: the kernel's usbtmc driver. The device is found by matching the
// USB ids and serial number under /sys/class/usbmisc; each read returns one message.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "fd_io.h"
#include "transport.h"

namespace qvvisa {

namespace {

namespace fs = std::filesystem;

// Returns the first line of a sysfs attribute without its line end, or an empty string when the
// file cannot be opened or is empty.
std::string read_line(const fs::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    return s;
}

// A message transport on the usbtmc device node that open_usbtmc opened; it owns the descriptor
// and closes it on destruction. Each write and read is one system call, made after the driver
// time-out is set.
class UsbTmc : public Transport {
public:
    explicit UsbTmc(int fd) : fd_(fd) {}
    ~UsbTmc() override { ::close(fd_); }
    bool is_stream() const override { return false; }
    ViStatus write(const unsigned char* data, std::size_t count, bool, unsigned timeoutMs,
                   std::size_t* written) override {
        set_timeout(timeoutMs);
        *written = 0;
        ssize_t n = ::write(fd_, data, count);
        // ETIMEDOUT from the driver becomes VI_ERROR_TMO and ENODEV becomes VI_ERROR_CONN_LOST;
        // any other errno is a generic I/O error. A short write still returns VI_SUCCESS with the
        // count in written.
        if (n < 0)
            return errno == ETIMEDOUT ? VI_ERROR_TMO : errno == ENODEV ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        *written = static_cast<std::size_t>(n);
        return VI_SUCCESS;
    }
    ViStatus read_some(unsigned char* data, std::size_t count, unsigned timeoutMs, std::size_t* got,
                       bool* end) override {
        set_timeout(timeoutMs);
        *got = 0;
        *end = false;
        // A read that returns fewer bytes than asked marks the message end; a read that fills the
        // buffer exactly is not taken as END, so the caller reads again.
        ssize_t n = ::read(fd_, data, count);
        if (n < 0)
            return errno == ETIMEDOUT ? VI_ERROR_TMO : errno == ENODEV ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        *got = static_cast<std::size_t>(n);
        *end = *got < count; // the driver ends a read at the instrument's end of message
        return VI_SUCCESS;
    }

private:
    // The ioctl is issued only when the value changes, so repeated calls cost nothing. timeout_
    // keeps the requested value, not the clamped one: asking for 50 ms sets 100 ms in the driver
    // and caches 50. A failed ioctl leaves the cache unchanged, so the next call tries again.
    void set_timeout(unsigned ms) {
        if (ms == timeout_) return;
        __u32 t = ms < 100 ? 100 : ms; // the driver refuses shorter time-outs
        if (::ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &t) == 0) timeout_ = ms;
    }
    int fd_;
    unsigned timeout_ = 0;
};

// The USB device directory of a usbtmc node ("usbtmc0") and its ids; false when unreadable.
bool usb_ids(const fs::path& node, fs::path* intf, fs::path* dev, unsigned* vid, unsigned* pid) {
    // canonical resolves the node's device link to the USB interface directory; its parent is the
    // USB device directory, which holds idVendor, idProduct and serial.
    std::error_code ec;
    *intf = fs::canonical(node / "device", ec);
    if (ec) return false;
    *dev = intf->parent_path();
    // sysfs gives the ids as hex without a prefix, e.g. "0957" parses to 0x0957; an empty or
    // non-hex file makes stoul throw, and the node is skipped.
    try {
        *vid = static_cast<unsigned>(std::stoul(read_line(*dev / "idVendor"), nullptr, 16));
        *pid = static_cast<unsigned>(std::stoul(read_line(*dev / "idProduct"), nullptr, 16));
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

// Lists each usbtmc node whose ids can be read; a device without a readable serial file gets an
// empty serial field.
std::vector<std::string> usbtmc_resources() {
    std::vector<std::string> list;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/usbmisc", ec)) {
        if (entry.path().filename().string().rfind("usbtmc", 0) != 0) continue;
        fs::path intf, dev;
        unsigned vid = 0, pid = 0;
        if (!usb_ids(entry.path(), &intf, &dev, &vid, &pid)) continue;
        char ids[32];
        // For vendor 0x0957 and product 0x1755 the prefix is "USB0::0x0957::0x1755::", which fits
        // the 32-byte buffer.
        std::snprintf(ids, sizeof ids, "USB0::0x%04X::0x%04X::", vid, pid);
        list.push_back(ids + read_line(dev / "serial") + "::INSTR");
    }
    return list;
}

OpenResult open_usbtmc(const Resource& r, ViStatus* status, std::string* why) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/usbmisc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("usbtmc", 0) != 0) continue;
        fs::path intf, dev;
        unsigned vid = 0, pid = 0;
        if (!usb_ids(entry.path(), &intf, &dev, &vid, &pid)) continue;
        if (vid != r.vendor || pid != r.product) continue;
        if (!r.serial.empty() && read_line(dev / "serial") != r.serial) continue;
        if (r.interface >= 0 &&
            std::strtol(read_line(intf / "bInterfaceNumber").c_str(), nullptr, 16) != r.interface)
            continue;
        const std::string node = "/dev/" + name;
        int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
        // A node another process holds reports EBUSY, mapped to VI_ERROR_RSRC_BUSY. The search
        // ends at the first match even when opening it fails, so a second matching device is not
        // tried.
        if (fd < 0) {
            *status = errno == EBUSY ? VI_ERROR_RSRC_BUSY : VI_ERROR_IO;
            *why = "cannot open " + node + ": " + std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<UsbTmc>(fd);
    }
    *status = VI_ERROR_RSRC_NFOUND;
    char ids[32];
    // The message shows the ids as lower-case vendor:product hex, e.g. 0957:1755.
    std::snprintf(ids, sizeof ids, "%04x:%04x", r.vendor, r.product);
    *why = std::string("no usbtmc device ") + ids + (r.serial.empty() ? "" : " with serial " + r.serial) +
           " is connected";
    return nullptr;
}

} // namespace qvvisa
