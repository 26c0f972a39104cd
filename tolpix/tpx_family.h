// The TPXNN family as the shared core sees it.
#pragma once

#include "core/family.h"

namespace tpx {

inline constexpr std::uint16_t kDeviceId = 0x0810;
inline constexpr int kMaxDmms = 10;

const tolcore::Family& tpxFamily();

} // namespace tpx
