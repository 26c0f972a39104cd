/*
 * Gives each control kind the fixed name written into panel state records and picks the kinds a
 * record keeps. It also parses a state file, accepting it only when the top level is an object
 * holding a "records" object. Restoring compares a record's kind name against kind_name, so
 * renaming a kind makes old records skip that control.
 */
#include "panel_state_format.h"

#include <nlohmann/json.hpp>

namespace qvui {

const char* kind_name(CtrlKind kind) {
    switch (kind) {
    case CtrlKind::Numeric:
        return "numeric";
    case CtrlKind::NumericDisplay:
        return "numeric display";
    case CtrlKind::String:
        return "string";
    case CtrlKind::CheckBox:
        return "check box";
    case CtrlKind::Toggle:
        return "toggle";
    case CtrlKind::Led:
        return "led";
    case CtrlKind::TextBox:
        return "text box";
    case CtrlKind::ListBox:
        return "list box";
    case CtrlKind::Ring:
        return "ring";
    case CtrlKind::Button:
        return "button";
    case CtrlKind::TextMessage:
        return "text message";
    case CtrlKind::Timer:
        return "timer";
    case CtrlKind::Picture:
        return "picture";
    case CtrlKind::Decoration:
        return "decoration";
    case CtrlKind::Chart:
        return "chart";
    }
    // Reached only for a value outside the named kinds.
    return "?";
}

bool is_saved_kind(CtrlKind kind) {
    switch (kind) {
    case CtrlKind::Numeric:
    case CtrlKind::NumericDisplay:
    case CtrlKind::String:
    case CtrlKind::CheckBox:
    case CtrlKind::Toggle:
    case CtrlKind::Led:
    case CtrlKind::Ring:
        return true;
    default:
        return false;
    }
}

// Exceptions are off, so bad JSON yields a discarded value instead of a throw.
bool parse_panel_state(const std::string& text, nlohmann::json* doc, std::string* why) {
    *doc = nlohmann::json::parse(text, nullptr, false);
    if (doc->is_discarded()) {
        *why = "not valid JSON";
        return false;
    }
    if (!doc->is_object() || !doc->contains("records") || !(*doc)["records"].is_object()) {
        *why = "no panel state records";
        return false;
    }
    return true;
}

} // namespace qvui
