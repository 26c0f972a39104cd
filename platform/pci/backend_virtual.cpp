// The virtual bus: card models attached by tests or by a bench plug-in, served like real cards.
#include "device.h"
#include "qvpci/virtual_bus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace qvpci {

namespace {

// One attached card: its BAR layout, the bus address assigned to each BAR and backing bytes for
// memory BARs. Detaching sets present to false but keeps the slot, so its location number is not
// reused.
struct Slot {
    std::shared_ptr<VirtualCard> card;
    Location location;
    std::array<VirtualBar, 6> bars{};
    std::array<std::uint64_t, 6> bases{};
    std::array<std::vector<std::uint8_t>, 6> memory;
    bool present = true;
    std::uint32_t heldBy = 0; // registration holding the card, 0 = free
};

// Process-wide state shared by every VirtualDevice and by the attach, detach and clear functions;
// each of them takes mutex.
struct Bus {
    std::recursive_mutex mutex;
    std::vector<Slot> slots;
    // Next free I/O and memory addresses. They only grow, so addresses are not reused after a
    // detach or ClearVirtualBus.
    std::uint64_t nextPort = 0xD000;
    std::uint64_t nextMemory = 0xF0000000;
    // Starts at 1, so a heldBy of 0 always means the card is free.
    std::uint32_t nextRegistration = 1;
    // Set by UseVirtualBus; when true the bus is used and the plug-in search is skipped.
    bool forced = false;
};

Bus& bus() {
    static Bus b;
    return b;
}

// Rounds value up to a multiple of size: alignUp(0xD010, 0x20) is 0xD020. size must be non-zero,
// and callers skip empty BARs.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t size) {
    return (value + size - 1) / size * size;
}

// Returns the slot this registration holds, or null.
Slot* slotOf(std::uint32_t registration) {
    for (auto& s : bus().slots)
        if (s.heldBy == registration) return &s;
    return nullptr;
}

// Bench plug-ins live beside this library; each one models one family of cards.
void loadBenchPlugins(const char* bench) {
    Dl_info info{};
    // dladdr on a function of this library gives its own file path; the directory becomes "." when
    // the path has no slash.
    if (!dladdr(reinterpret_cast<void*>(&loadBenchPlugins), &info) || !info.dli_fname) return;
    std::string dir = info.dli_fname;
    auto cut = dir.find_last_of('/');
    dir = cut == std::string::npos ? std::string(".") : dir.substr(0, cut);
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // Accepts names that start with "libqvpcisim_" and end in ".so".
        if (n.rfind("libqvpcisim_", 0) == 0 && n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0)
            names.push_back(n);
    }
    closedir(d);
    // Sorting makes the plug-ins run in a fixed name order, whatever order readdir returns.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        // Handles are never closed, so the code of each plug-in stays loaded for the rest of the
        // process.
        void* h = dlopen((dir + "/" + n).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "qvpci: cannot load bench plug-in %s: %s\n", n.c_str(), dlerror());
            continue;
        }
        using Populate = int (*)(const char*);
        // A library without this entry point stays loaded but does nothing, and the populate
        // result is ignored.
        auto populate = reinterpret_cast<Populate>(dlsym(h, "qvpci_sim_populate"));
        if (populate) populate(bench);
    }
}

class VirtualDevice final : public Device {
public:
    const char* name() const override { return "virtual bench"; }

    int scan(std::uint16_t vendor, std::uint16_t device, std::vector<Location>& found) override {
        std::lock_guard lock(bus().mutex);
        for (auto& s : bus().slots) {
            if (!s.present) continue;
            // Config dword 0 carries the vendor id in its low 16 bits and the device id in its
            // high 16.
            std::uint32_t id = s.card->configRead32(0);
            if ((id & 0xFFFF) == vendor && (id >> 16) == device) found.push_back(s.location);
        }
        return static_cast<int>(found.size());
    }

    bool cardInfo(const Location& where, CardInfo& info) override {
        std::lock_guard lock(bus().mutex);
        Slot* s = find(where);
        if (!s) return false;
        info.location = where;
        for (int i = 0; i < 6; ++i)
            if (s->bars[i].size)
                info.items.push_back(Item{s->bars[i].kind, s->bases[i], s->bars[i].size, 0, nullptr});
        if (s->card->hasInterrupt())
            info.items.push_back(Item{ItemKind::Interrupt, 0, 0, 16 + where.slot, nullptr});
        return true;
    }

    std::uint32_t registerCard(CardInfo& info) override {
        std::lock_guard lock(bus().mutex);
        Slot* s = find(info.location);
        // A card held by any registration, from this device or another, cannot be registered again
        // until it is released.
        if (!s || s->heldBy) return 0;
        s->heldBy = bus().nextRegistration++;
        held_.push_back(s->heldBy);
        // Memory items get the slot's backing bytes by matching their base; I/O items keep a null
        // pointer and go through portRead and portWrite.
        for (auto& item : info.items)
            for (int i = 0; i < 6; ++i)
                if (item.kind == ItemKind::Memory && s->bars[i].kind == ItemKind::Memory && s->bars[i].size &&
                    s->bases[i] == item.base)
                    item.mapped = s->memory[i].data();
        return s->heldBy;
    }

    std::uint32_t configRead32(const Location& where, std::uint32_t offset) override {
        std::lock_guard lock(bus().mutex);
        Slot* s = find(where);
        // Masks the offset to its dword and caps it at 0xFC, so offset 0x06 reads dword 0x04.
        return s ? s->card->configRead32(offset & 0xFC) : 0xFFFFFFFFu;
    }

    std::uint32_t portRead(std::uint32_t registration, std::uint64_t port, int width) override {
        std::lock_guard lock(bus().mutex);
        int bar = -1;
        Slot* s = portSlot(registration, port, bar);
        if (!s) return width == 1 ? 0xFFu : 0xFFFFFFFFu;
        // The card sees the BAR index and the offset within that BAR, not the bus address.
        return s->card->portRead(bar, static_cast<std::uint32_t>(port - s->bases[bar]), width);
    }

    void portWrite(std::uint32_t registration, std::uint64_t port, int width, std::uint32_t value) override {
        std::lock_guard lock(bus().mutex);
        int bar = -1;
        if (Slot* s = portSlot(registration, port, bar))
            s->card->portWrite(bar, static_cast<std::uint32_t>(port - s->bases[bar]), width, value);
    }

    void unregisterCard(std::uint32_t registration) override {
        std::lock_guard lock(bus().mutex);
        if (Slot* s = slotOf(registration)) s->heldBy = 0;
        held_.erase(std::remove(held_.begin(), held_.end(), registration), held_.end());
    }

    // Frees every card this device still holds, so a device destroyed without unregistering does
    // not block other devices.
    ~VirtualDevice() override {
        std::lock_guard lock(bus().mutex);
        for (auto r : held_)
            if (Slot* s = slotOf(r)) s->heldBy = 0;
    }

    // Registrations this device took and has not yet released.
    std::vector<std::uint32_t> held_;

private:
    // Only present slots match, so detached cards are invisible to scan, cardInfo and
    // registerCard.
    static Slot* find(const Location& where) {
        for (auto& s : bus().slots)
            if (s.present && s.location.bus == where.bus && s.location.slot == where.slot &&
                s.location.function == where.function && s.location.domain == where.domain)
                return &s;
        return nullptr;
    }

    static Slot* portSlot(std::uint32_t registration, std::uint64_t port, int& bar) {
        Slot* s = slotOf(registration);
        if (!s || !s->present) return nullptr;
        for (int i = 0; i < 6; ++i)
            if (s->bars[i].kind == ItemKind::Io && s->bars[i].size && port >= s->bases[i] &&
                port < s->bases[i] + s->bars[i].size) {
                bar = i;
                return s;
            }
        return nullptr;
    }
};

} // namespace

// True when forced, or when QVRLX_BENCH is set at all, even to an empty string.
bool virtualWanted() {
    return bus().forced || std::getenv("QVRLX_BENCH") != nullptr;
}

std::unique_ptr<Device> openVirtual() {
    static std::once_flag plugins;
    // Plug-ins load at most once per process, and only when the bus is not forced; the QVRLX_BENCH
    // value is passed to each plug-in.
    if (!bus().forced) {
        if (const char* bench = std::getenv("QVRLX_BENCH"))
            std::call_once(plugins, [bench] { loadBenchPlugins(bench); });
    }
    return std::make_unique<VirtualDevice>();
}

void UseVirtualBus(bool on) {
    bus().forced = on;
}
bool IsVirtualBus() {
    return virtualWanted();
}

Location AttachVirtualCard(std::shared_ptr<VirtualCard> card) {
    Bus& b = bus();
    std::lock_guard lock(b.mutex);
    Slot s;
    // Cards sit on bus 1 from slot 8 on; because detached slots still count, the first card gets
    // slot 8 and the second slot 9.
    s.location = Location{0, 1, static_cast<std::uint32_t>(8 + b.slots.size()), 0};
    s.bars = card->bars();
    for (int i = 0; i < 6; ++i) {
        auto size = s.bars[i].size;
        if (!size) continue;
        // I/O and memory BARs draw from separate counters; the first I/O BAR of size 0x20 gets
        // base 0xD000.
        auto& next = s.bars[i].kind == ItemKind::Io ? b.nextPort : b.nextMemory;
        s.bases[i] = alignUp(next, size);
        next = s.bases[i] + size;
        // Memory BARs are backed by zero-filled bytes, and registerCard hands out a pointer to
        // them.
        if (s.bars[i].kind == ItemKind::Memory) s.memory[i].assign(size, 0);
        card->assignBar(i, s.bases[i]);
    }
    s.card = std::move(card);
    b.slots.push_back(std::move(s));
    return b.slots.back().location;
}

// Hides the card but leaves its holder and its object in place; port access through the
// registration fails from then on because the slot is no longer present.
void DetachVirtualCard(const VirtualCard* card) {
    std::lock_guard lock(bus().mutex);
    for (auto& s : bus().slots)
        if (s.card.get() == card) s.present = false;
}

// Drops every slot, held or not. Slot numbers start again at 8, while the address counters carry
// on.
void ClearVirtualBus() {
    std::lock_guard lock(bus().mutex);
    bus().slots.clear();
}

} // namespace qvpci
