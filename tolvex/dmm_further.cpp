#include "dmm_further.h"

#include "core/config.h"
#include "dmm_record.h"
#include "tvx_codes.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tvx {

namespace {
std::array<FurtherState, MAX_DMMS> gFurther{};
} // namespace

FurtherState& furtherState(int nDmm) {
    return gFurther[static_cast<std::size_t>(nDmm)];
}

int furtherGuard(int nDmm, int minType, std::initializer_list<int> groups) {
    if (int g = dmmGuard(nDmm, minType)) return g;
    if (groups.size() == 0) return kOk;
    const int function = tolcore::measureState(nDmm).function;
    return std::find(groups.begin(), groups.end(), function) != groups.end() ? kOk : kNotAvailable;
}

} // namespace tvx
