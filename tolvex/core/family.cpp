// The installed family and the session guard hook.
#include "family.h"
#include "card.h"
#include "session.h"

#include <cstdio>
#include <cstdlib>

namespace tolcore {

namespace {
const Family* installed_family = nullptr;
SessionGuard installed_guard = nullptr;
} // namespace

std::uint16_t configuredVendorId() {
    // The variable is read as hexadecimal, and strtoul also accepts a leading 0x: "1b6b" and
    // "0x1B6B" both give 0x1B6B. "12G" is refused because parsing stops before the end, and so are
    // 0 and 0xFFFF; a refused or absent value gives kDefaultVendorId.
    if (const char* v = std::getenv("TOLVEX_PCI_VENDOR")) {
        char* end = nullptr;
        unsigned long id = std::strtoul(v, &end, 16);
        if (end != v && *end == '\0' && id > 0 && id < 0xFFFF) return static_cast<std::uint16_t>(id);
    }
    return kDefaultVendorId;
}

void installFamily(const Family& f) {
    installed_family = &f;
}

const Family& family() {
    // Every code lookup goes through here, so a library that never called installFamily stops the
    // process instead of reading a null family.
    if (!installed_family) {
        std::fputs("tolcore: no card family installed\n", stderr);
        std::abort();
    }
    return *installed_family;
}

void installSessionGuard(SessionGuard guard) {
    installed_guard = guard;
}

int sessionGuard(int nDmm, int minType) {
    // An installed hook replaces the default check completely.
    if (installed_guard) return installed_guard(nDmm, minType);
    const Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    // minType 0 skips the type check; for example minType 3 on a type-2 card gives notAvailable.
    if (minType && c->dmmType < minType) return family().codes.notAvailable;
    return 0;
}

} // namespace tolcore
