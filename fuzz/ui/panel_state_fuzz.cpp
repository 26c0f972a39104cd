// Any bytes as a panel state file: recall must keep every value within its control's rules
// and never crash; the bytes never reach a control they do not fit. (Run with -close_fd_mask=2
// to hide the one line each unreadable file writes on stderr.)
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ui/ui.h"

namespace {

const std::array<ControlDef, 6> kControls{{
    {2, "COUNT", CtrlKind::Numeric, "Count", nullptr, 1, nullptr, 10, 10, 20, 60, 1, 100},
    {3, "NAME", CtrlKind::String, "", "none", 0, nullptr, 40, 10, 20, 200},
    {4, "LOG", CtrlKind::Toggle, "log|log is ON", nullptr, 0, nullptr, 70, 10, 20, 80},
    {5, "RANGE", CtrlKind::Ring, "", nullptr, 0, nullptr, 100, 10, 20, 80},
    {6, "LIST", CtrlKind::ListBox, "", nullptr, 0, nullptr, 130, 10, 100, 200},
    {7, "LED", CtrlKind::Led, "", nullptr, 0, nullptr, 10, 300, 20, 20},
}};
const std::array<PanelDef, 1> kPanels{{{1, "P", "fuzz", 0, 0, 300, 400, kControls}}};

int panel() {
    static const int handle = [] {
        RegisterUIResource("fuzz.uir", kPanels, {});
        InitCVIRTE(0, nullptr, UiBackend::Headless);
        const int h = LoadPanel(0, "fuzz.uir", 1);
        InsertListItem(h, 5, -1, "a");
        InsertListItem(h, 5, -1, "b");
        return h;
    }();
    return handle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/qvui_fuzz_state_" + std::to_string(::getpid()) + ".json";
    const int p = panel();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    RecallPanelState(p, path.c_str(), 0);
    double count = 0;
    int index = 0, width = 0;
    GetCtrlVal(p, 2, &count);
    GetCtrlVal(p, 5, &index);
    GetPanelAttribute(p, ATTR_WIDTH, &width);
    if (count < 1 || count > 100 || index < 0 || index > 1 || width < 1) __builtin_trap();
    return 0;
}
