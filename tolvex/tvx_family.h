// The TVX8xx family as the shared core sees it.
#pragma once

#include "core/family.h"

namespace tvx {

// PCI ids of the family. The device id is fixed by the card; the vendor id is a configuration
// constant of ours. TOLVEX_PCI_VENDOR (hexadecimal) overrides it for cards that carry another.
inline constexpr std::uint16_t kDefaultVendorId = 0x1B6A;
inline constexpr std::uint16_t kDeviceId = 0x0860;
inline constexpr int kMaxDmms = 18;

const tolcore::Family& tvxFamily();

} // namespace tvx
