// The texts a module gives and the menu shows: its identification, its menu item and the model
// and resource read back from that item. Pure text handling, without the menu or the driver.
#pragma once

#include <functional>
#include <string>

// Menu item text of a module: the model, "-x" and the rows for a matrix (type 4), three blanks,
// "S/N:", the serial number, five blanks and the resource.
std::string module_label(const std::string& model, int type, int rows, const std::string& serial,
                         const std::string& resource);

// Splits an identification text: the model after the 21-character maker field up to the first
// comma, the serial number between the first and the last comma. False when it has no comma.
bool parse_card_id(const std::string& id, std::string* model, std::string* serial);

// A yes/no question (title, text); 1 = yes.
using ConfirmFn = std::function<int(const std::string& title, const std::string& text)>;

// The model text the variant questions make of a menu item's model (KM-990 -> KM-990A-1 on an
// A version, KM-621-1 -> KM-621-1-10/8/2 or -20/4/2, or empty when neither).
std::string select_module_variant(const std::string& model, const ConfirmFn& confirm);
// The resource part of a menu item text: from its first character that is P, X or I.
std::string label_resource(const std::string& label);

// The first three dash-separated fields of the selected model text, without the A of the A
// versions (except the KM-247A family, which reports its A).
std::string identification_short_code(const std::string& selectedModel);
// True when the card's identification text contains the short code of the selected model.
bool identification_matches(const std::string& cardId, const std::string& selectedModel);
