// Real cards through libpciaccess. Reaching I/O ports needs root; claiming a card takes an
// exclusive lock file, so two programs never drive one card at once.
#include "device.h"
#include "qvpci/texts.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>

extern "C" {
#include <pciaccess.h>
}

namespace qvpci {

namespace {

// One registered card: its device, its held lock file and every address space opened for it. They
// are kept together so that release can undo them in one pass.
struct Claim {
    pci_device* dev = nullptr;
    int lockFd = -1;
    // I/O spaces are reached through handle by offset, while memory spaces are mapped and their
    // pointer handed out through Item::mapped. base and size serve both for port lookup and for
    // unmapping.
    struct Space {
        bool io = false;
        std::uint64_t base = 0, size = 0;
        pci_io_handle* handle = nullptr;
        void* mapped = nullptr;
    };
    std::vector<Space> spaces;
};

// libpciaccess keeps one process-wide state: it is started by the first session and cleaned up by
// the last, so closing one session never pulls the devices from under another.
std::mutex system_mutex;
int system_users = 0;

// Only the first user runs pci_system_init. A failed init leaves the count at 0, so the next call
// tries again.
bool acquireSystem() {
    std::lock_guard lock(system_mutex);
    if (system_users == 0 && pci_system_init() != 0) return false;
    ++system_users;
    return true;
}

// Pairs with acquireSystem: openPciAccess takes one reference per device, and each device gives it
// back in its destructor.
void releaseSystem() {
    std::lock_guard lock(system_mutex);
    if (--system_users == 0) pci_system_cleanup();
}

pci_device* findDevice(const Location& where) {
    return pci_device_find_by_slot(where.domain, where.bus, where.slot, where.function);
}

// For domain 0, bus 3, slot 0 and function 1 the name is "qvpci-0000-03-00-1.lock"; it goes under
// /run/lock when that is writable, else under /tmp.
std::string lockPath(const Location& w) {
    char name[96];
    std::snprintf(name, sizeof name, "qvpci-%04x-%02x-%02x-%x.lock", w.domain, w.bus, w.slot, w.function);
    return (access("/run/lock", W_OK) == 0 ? std::string("/run/lock/") : std::string("/tmp/")) + name;
}

class PciAccessDevice final : public Device {
public:
    // Claims are released before the system reference is dropped, so the last unmap and close run
    // while libpciaccess is still initialised.
    ~PciAccessDevice() override {
        while (!claims_.empty())
            unregisterCard(claims_.begin()->first);
        releaseSystem();
    }

    const char* name() const override { return "libpciaccess"; }

    // found is appended to, not cleared, so the returned count includes any entries it held before
    // the call.
    int scan(std::uint16_t vendor, std::uint16_t device, std::vector<Location>& found) override {
        pci_id_match match{vendor, device, PCI_MATCH_ANY, PCI_MATCH_ANY, 0, 0, 0};
        pci_device_iterator* it = pci_id_match_iterator_create(&match);
        if (!it) return 0;
        while (pci_device* d = pci_device_next(it))
            found.push_back(Location{d->domain, d->bus, d->dev, d->func});
        pci_iterator_destroy(it);
        return static_cast<int>(found.size());
    }

    bool cardInfo(const Location& where, CardInfo& info) override {
        pci_device* d = findDevice(where);
        if (!d || pci_device_probe(d) != 0) return false;
        info.location = where;
        // Regions of size zero are skipped, so items follow BAR order with the empty BARs left
        // out.
        for (const auto& r : d->regions)
            if (r.size)
                info.items.push_back(
                    Item{r.is_IO ? ItemKind::Io : ItemKind::Memory, r.base_addr, r.size, 0, nullptr});
        // Only IRQ numbers 1 to 254 are reported as an interrupt item.
        if (d->irq > 0 && d->irq < 255)
            info.items.push_back(
                Item{ItemKind::Interrupt, 0, 0, static_cast<std::uint32_t>(d->irq), nullptr});
        return true;
    }

    std::uint32_t registerCard(CardInfo& info) override {
        pci_device* d = findDevice(info.location);
        if (!d) return 0;
        Claim c;
        c.dev = d;
        // The file is created if needed and is never deleted; only the flock on it marks the card
        // as taken.
        c.lockFd = ::open(lockPath(info.location).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // LOCK_NB makes a held lock fail at once instead of waiting; the lock also lapses when the
        // descriptor closes.
        if (c.lockFd < 0 || flock(c.lockFd, LOCK_EX | LOCK_NB) != 0) {
            if (c.lockFd >= 0) ::close(c.lockFd);
            setLastError("The card is in use by another program.\n");
            return 0;
        }
        for (auto& item : info.items) {
            if (item.kind == ItemKind::Interrupt) continue;
            Claim::Space s{item.kind == ItemKind::Io, item.base, item.length, nullptr, nullptr};
            bool ok;
            // Cleared so that a failure which does not set errno is not read as a stale error from
            // earlier.
            errno = 0;
            if (s.io) {
                s.handle = pci_device_open_io(d, item.base, item.length);
                ok = s.handle != nullptr;
            } else {
                ok = pci_device_map_range(d, item.base, item.length, PCI_DEV_MAP_FLAG_WRITABLE, &s.mapped) ==
                     0;
                // The mapping is written back into the caller's item for direct access; I/O items
                // keep a null pointer.
                item.mapped = s.mapped;
            }
            if (!ok) {
                int err = errno;
                // The failed space is pushed with null handles, so release undoes only the spaces
                // opened before it and then frees the lock.
                c.spaces.push_back(s);
                release(c);
                // Permission errors, or running as a non-root user, get the needs-root text.
                setLastError(err == EACCES || err == EPERM || geteuid() != 0
                                 ? text::kNeedsRoot
                                 : "The card's address spaces cannot be reached.\n");
                return 0;
            }
            c.spaces.push_back(s);
        }
        // Ids start at 1 and only increase, so 0 stays free to signal failure.
        std::uint32_t id = next_++;
        claims_.emplace(id, std::move(c));
        return id;
    }

    std::uint32_t configRead32(const Location& where, std::uint32_t offset) override {
        pci_device* d = findDevice(where);
        std::uint32_t v = 0xFFFFFFFFu;
        if (!d || pci_device_cfg_read_u32(d, &v, offset) != 0) return 0xFFFFFFFFu;
        return v;
    }

    std::uint32_t portRead(std::uint32_t registration, std::uint64_t port, int width) override {
        std::uint32_t off = 0;
        Claim::Space* s = space(registration, port, off);
        // An unknown registration, or a port outside every I/O space, reads all ones at the
        // requested width; any width other than 1 is treated as 32-bit.
        if (!s) return width == 1 ? 0xFFu : 0xFFFFFFFFu;
        return width == 1 ? pci_io_read8(s->handle, off) : pci_io_read32(s->handle, off);
    }

    void portWrite(std::uint32_t registration, std::uint64_t port, int width, std::uint32_t value) override {
        std::uint32_t off = 0;
        Claim::Space* s = space(registration, port, off);
        if (!s) return;
        if (width == 1)
            pci_io_write8(s->handle, off, static_cast<std::uint8_t>(value));
        else
            pci_io_write32(s->handle, off, value);
    }

    void unregisterCard(std::uint32_t registration) override {
        auto it = claims_.find(registration);
        if (it == claims_.end()) return;
        release(it->second);
        claims_.erase(it);
    }

private:
    // Undoes the spaces first and frees the lock last, so no other program can claim the card
    // while it is still mapped here.
    static void release(Claim& c) {
        for (auto& s : c.spaces) {
            if (s.handle) pci_device_close_io(c.dev, s.handle);
            if (s.mapped) pci_device_unmap_range(c.dev, s.mapped, s.size);
        }
        c.spaces.clear();
        if (c.lockFd >= 0) {
            flock(c.lockFd, LOCK_UN);
            ::close(c.lockFd);
            c.lockFd = -1;
        }
    }

    // Finds the claim's I/O space containing port and sets off to its distance from the space's
    // base; for base 0xE000, size 0x40 and port 0xE010, off is 0x10. Memory spaces never match.
    Claim::Space* space(std::uint32_t registration, std::uint64_t port, std::uint32_t& off) {
        auto it = claims_.find(registration);
        if (it == claims_.end()) return nullptr;
        for (auto& s : it->second.spaces)
            if (s.io && s.handle && port >= s.base && port < s.base + s.size) {
                off = static_cast<std::uint32_t>(port - s.base);
                return &s;
            }
        return nullptr;
    }

    std::map<std::uint32_t, Claim> claims_;
    std::uint32_t next_ = 1;
};

} // namespace

std::unique_ptr<Device> openPciAccess() {
    if (!acquireSystem()) {
        setLastError("The PCI bus cannot be read (libpciaccess could not start).\n");
        return nullptr;
    }
    return std::make_unique<PciAccessDevice>();
}

} // namespace qvpci
