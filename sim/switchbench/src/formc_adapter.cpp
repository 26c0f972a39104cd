/*
 * Scans the popup log newest first for a YES to the adapter verification popup; the latest such
 * answer decides, and its removal wording means detached.
 */
#include "formc_adapter.h"

#include "ui/ui.h"

namespace qvbench {

bool formc_adapter_detached() {
    const auto& log = ui_headless::PopupLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->title != "verify selftest adapter" || it->answer != "yes") continue;
        if (it->text.find("been plugged back") != std::string::npos) return false;
        if (it->text.find("been removed from the PXI module") != std::string::npos) return true;
    }
    return false;
}

} // namespace qvbench
