// The TVX8xx family as the shared core sees it.
#pragma once

#include "core/family.h"

namespace tvx {

// PCI device id of the family (the vendor id: tolcore::configuredVendorId).
using tolcore::kDefaultVendorId;
inline constexpr std::uint16_t kDeviceId = 0x0860;
inline constexpr int kMaxDmms = 18;

const tolcore::Family& tvxFamily();

} // namespace tvx
