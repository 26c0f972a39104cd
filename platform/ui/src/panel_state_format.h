// The panel state file's shape: which controls are saved, their kind names, and the parser
// that accepts a document only when its top level is what the run-time wrote.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "ui/ui.h"

namespace qvui {

const char* kind_name(CtrlKind kind);
// Kinds whose value the operator sets and a state record keeps.
bool is_saved_kind(CtrlKind kind);
// false (with the reason) for text that is not JSON or has no "records" object.
bool parse_panel_state(const std::string& text, nlohmann::json* doc, std::string* why);

} // namespace qvui
