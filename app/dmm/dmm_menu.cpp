// The Select DMM submenu: the choice of the DMM kind and its resource, and the plug-in kind's item.
#include "dmm/dmm_menu.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_find.h"
#include "dmm/dmm_resource.h"
#include "dmm/test_customDMMdll.h"
#include "exec/batch_mode.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

// Set by add_custom_dmm_menu_item. While it is 0, the custom row cannot be reached from the menu,
// and batch selection of "custom" is refused.
int CUSTOM_DMM_MENU_ITEM = 0;

namespace {

// Picks the prompt text for an entry. None means the entry sets a fixed resource and asks nothing.
enum class Prompt { None, Card, Ni, Visa };

// The Select DMM items. Items with a prompt ask for the resource; the others set a fixed one.
struct DmmMenuEntry {
    int item; // 0: the custom entry, whose id is CUSTOM_DMM_MENU_ITEM
    int kind;
    const char* batchName;
    Prompt prompt;
    const char* promptTitle;
    const char* fixedResource;
};

// Batch lookup takes the first row whose batchName matches. The custom row's item of 0 is a
// placeholder that entry_for_item resolves through CUSTOM_DMM_MENU_ITEM.
const std::array<DmmMenuEntry, 8> dmm_menu{{
    {RUV_MENU_RESOURCES_SEL_DMM_KD473, DMM_KIND_QVKD1, "kd473", Prompt::Card, "QV KD-473 Resource Setup",
     nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM_KD837, DMM_KIND_TVX880, "kd837", Prompt::Card, "QV KD-837 Resource Setup",
     nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM_NI, DMM_KIND_NI4070, "ni", Prompt::Ni,
     "NI 4065/4070/4071/4072 Resource Setup", nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM_AGILENT, DMM_KIND_HP34401, "hp34401", Prompt::Visa,
     "Agilent 34401A (GPIB) / 34410A (GPIB+LXI) Resource Setup", nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM_KE20XX, DMM_KIND_KE2015, "ke20xx", Prompt::Visa,
     "Keithley 20xx (GPIB) Resource Setup", nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM_HANDHELD, DMM_KIND_HANDHELD, "handheld", Prompt::None, nullptr,
     "hand held DMM"},
    {RUV_MENU_RESOURCES_SEL_DMM_SIMULATE, DMM_KIND_SIMULATE, "simulate", Prompt::None, nullptr, "SIMULATE"},
    {0, DMM_KIND_CUSTOM, "custom", Prompt::None, nullptr, "Dev2"},
}};

// Each text has exactly one %s, which ask_resource fills with the current resource. Visa and any
// other prompt share the last text.
const char* prompt_format(Prompt p) {
    switch (p) {
    case Prompt::Card:
        return "enter new resource name\n\n current: %s\nexample: 0=1st DMM 1=2nd DMM\n\n - if no input the "
               "current value will be used -";
    case Prompt::Ni:
        return "enter new VISA resource name\n\ncurrent: %s\n\nexample: DAQ::1::INSTR\nexample: Dev# "
               "(#=number "
               "listed in MAX) or use VISA alias used in MAX\n\n - if no input the current value will be "
               "used -";
    default:
        return "enter new VISA resource name\n\n current: %s\nexample: GPIB::x  (x=address) or use VISA "
               "alias "
               "used in MAX\n\n - if no input the current value will be used -";
    }
}

// Why the last DMM choice did not take the operator's resource ("" when it did).
std::string last_refusal;

// Rows with a nonzero item match by id. The custom row matches only when the plug-in item exists
// and equals `item`, so an item of 0 never selects it.
const DmmMenuEntry* entry_for_item(int item) {
    for (const auto& e : dmm_menu)
        if (e.item ? e.item == item : (CUSTOM_DMM_MENU_ITEM != 0 && item == CUSTOM_DMM_MENU_ITEM)) return &e;
    return nullptr;
}

// Strips blanks and line ends at both ends; for example " GPIB::5\r\n" becomes "GPIB::5". An
// all-blank string gives "".
std::string trimmed(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ctrl_text(int control) {
    std::string text;
    GetCtrlVal(UI_Handle, control, &text);
    return text;
}

// The reason is recorded before the popup, because select_dmm_by_name reads last_refusal after the
// menu callback returns.
void refuse(const char* title, std::string text) {
    last_refusal = text;
    MessagePopup(title, text.c_str());
}

// Asks for the resource; returns the resource to use. A refused answer keeps the current one.
std::string ask_resource(const DmmMenuEntry& e, const std::string& current) {
    std::string answer;
    std::string message = fmt::sprintf(prompt_format(e.prompt), current);
    if (e.prompt == Prompt::Visa) message += "\n - FIND lists the instruments present -";
    // A nonzero popup result, as on cancel, keeps the current resource. The answer is limited to
    // one character more than DMM_RESOURCE_MAX, so an over-long answer can still reach the length
    // refusal.
    if (PromptPopup(e.promptTitle, message.c_str(), &answer, DMM_RESOURCE_MAX + 1) != 0) return current;
    answer = trimmed(answer);
    // For VISA prompts a FIND answer is replaced by the instrument the operator picks from the
    // found list. An empty pick falls through and keeps the current resource.
    if (e.prompt == Prompt::Visa && is_find_answer(answer))
        answer = trimmed(pick_found_instrument(e.promptTitle, current));
    if (answer.empty()) return current;
    if (std::string why = dmm_resource_refusal(answer, e.prompt == Prompt::Card, current); !why.empty()) {
        refuse(e.promptTitle, why);
        return current;
    }
    return answer;
}

// The control shows the full text, but DMM_resource receives at most DMM_RESOURCE_MAX characters
// and a terminating NUL, so it must hold DMM_RESOURCE_MAX + 1 characters.
void set_dmm_resource(const std::string& resource) {
    SetCtrlVal(UI_Handle, IVPUI_RSC_DMM, resource.c_str());
    std::string copy = resource.substr(0, DMM_RESOURCE_MAX);
    std::copy(copy.begin(), copy.end(), DMM_resource);
    DMM_resource[copy.size()] = '\0';
}

void close_open_switch_session() {
    // Resets, then closes, an open switch session. Both statuses land in qvsw_status and do not
    // stop the call.
    if (!qvsw_initialized) return;
    qvsw_status = qvsw_reset(qvsw_handle);
    qvsw_status = qvsw_close(qvsw_handle);
    qvsw_initialized = 0;
}

} // namespace

void IVPMENU_RSC(int /*menuBar*/, int menuItem, void* /*callbackData*/, int /*panel*/) {
    // Cleared first so that a refusal left from an earlier choice is not reported for this one.
    last_refusal.clear();
    // A new choice starts from closed instruments; the next Initialize opens the new one.
    if (dmm_initialized) {
        close_DMM(nDmm);
        dmm_initialized = 0;
    }
    close_open_switch_session();

    const DmmMenuEntry* e = entry_for_item(menuItem);
    // An unknown item returns after the instruments were already closed, leaving selectedDMM
    // unchanged.
    if (!e) return;
    selectedDMM = e->kind;
    if (e->prompt == Prompt::None) {
        SetCtrlVal(UI_Handle, IVPUI_RSC_DMM, e->fixedResource);
        // Only the custom kind copies its fixed text into DMM_resource. Handheld and simulate
        // change only the displayed resource.
        if (e->kind == DMM_KIND_CUSTOM) set_dmm_resource(e->fixedResource);
    } else {
        std::string resource = ask_resource(*e, ctrl_text(IVPUI_RSC_DMM));
        set_dmm_resource(resource);
        if (e->prompt == Prompt::Card) {
            int number = 0;
            // For card kinds a numeric resource also sets nDmm at once; for example "1" gives nDmm
            // 1. A non-numeric resource leaves nDmm as it was.
            if (parse_card_number(resource, &number)) nDmm = number;
        }
    }
    SetCtrlVal(UI_Handle, IVPUI_SEL_DMM, dmm_kind_label(e->kind));
    SetCtrlVal(UI_Handle, IVPUI_SEL_DMM_NUM, e->kind);
}
REGISTER_MENU_CALLBACK(IVPMENU_RSC);

// NewMenuItem results of 0 or less count as failure and leave the id at 0.
void add_custom_dmm_menu_item() {
    int item =
        NewMenuItem(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, "CUSTOM DMM", -1, IVPMENU_RSC);
    CUSTOM_DMM_MENU_ITEM = item > 0 ? item : 0;
}

// ---- batch mode ----------------------------------------------------------------------------------

std::string select_dmm_by_name(const std::string& choice) {
    // Splits at the first colon only. For example, "hp34401:GPIB::5" gives name "hp34401" and
    // resource "GPIB::5", and "simulate" gives an empty resource.
    auto colon = choice.find(':');
    std::string name = choice.substr(0, colon);
    std::string resource = colon == std::string::npos ? "" : choice.substr(colon + 1);
    auto it =
        std::find_if(dmm_menu.begin(), dmm_menu.end(), [&](const auto& e) { return name == e.batchName; });
    if (it == dmm_menu.end())
        return fmt::format("--dmm {}: unknown DMM kind (simulate, handheld, kd473:N, kd837:N, ni:RES, "
                           "hp34401:RES, ke20xx:RES, custom:RES)",
                           choice);
    // The custom kind takes a resource although it has no prompt; it is applied after the menu
    // pick.
    if (it->prompt == Prompt::None && it->kind != DMM_KIND_CUSTOM && !resource.empty())
        return fmt::format("--dmm {}: this DMM takes no resource", choice);
    if (resource.size() > DMM_RESOURCE_MAX)
        return fmt::format("--dmm {}: the resource is longer than {} characters", choice, DMM_RESOURCE_MAX);
    int item = it->item;
    if (it->kind == DMM_KIND_CUSTOM) {
        if (!CUSTOM_DMM_MENU_ITEM)
            return fmt::format("--dmm {}: no plug-in DMM library ({})", choice, custom_dmm_library_path());
        item = CUSTOM_DMM_MENU_ITEM;
    }
    // The answer is queued before the pick, so that the prompt opened inside IVPMENU_RSC receives
    // it as typed text.
    if (it->prompt != Prompt::None) ui_headless::QueuePopupAnswer("text:" + resource);
    ui_headless::PickMenuItem(UI_MenuBarHandle, item);
    // A non-empty refusal was recorded by refuse() during the pick.
    if (!last_refusal.empty()) return fmt::format("--dmm {}: {}", choice, last_refusal);
    // The callback stored "Dev2" for the custom kind; a resource given on the command line
    // replaces it afterwards.
    if (it->kind == DMM_KIND_CUSTOM && !resource.empty()) set_dmm_resource(resource);
    return {};
}

// Registers the selector under the name "dmm", so that batch mode can call select_dmm_by_name.
static const BatchSelectorRegistration dmm_selector{"dmm", select_dmm_by_name};
