#include "switch/module_id.h"

#include <cstring>

#include "qvsw/qvsw.h"

namespace {

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

bool parse_card_id(const std::string& id, std::string* model, std::string* serial) {
    if (id.size() <= QVSW_MAKER_FIELD_LEN) return false;
    std::string rest = id.substr(QVSW_MAKER_FIELD_LEN);
    auto first = rest.find(','), last = rest.rfind(',');
    if (first == std::string::npos) return false;
    *model = rest.substr(0, first);
    *serial = first == last ? std::string() : rest.substr(first + 1, last - first - 1);
    return true;
}

std::string module_label(const std::string& model, int type, int rows, const std::string& serial,
                         const std::string& resource) {
    std::string label = model;
    if (type == QVSW_TYPE_MATRIX) label += "-x" + std::to_string(rows);
    return label + "   S/N:" + serial + "     " + resource;
}

std::string select_module_variant(const std::string& model, const ConfirmFn& confirm) {
    std::string name = model;
    const std::string title = name + " selection";
    for (const char* family : {"KM-990", "KM-345", "KM-712", "KM-996"}) {
        if (!contains(name, family)) continue;
        if (confirm(title, "is module an A version?") == 1) {
            auto at = name.find(family) + std::strlen(family);
            name.insert(at, "A");
        }
        break;
    }
    if (contains(name, "KM-621-1")) {
        if (confirm(title, "is module a 10 banks, 8 ch, 2 pole (10/8/2) version?") == 1)
            name += "-10/8/2";
        else if (confirm(title, "is module a 20 banks, 4 ch, 2 pole (20/4/2) version?") == 1)
            name += "-20/4/2";
        else
            name.clear();
    }
    return name;
}

std::string label_resource(const std::string& label) {
    // The resource follows the serial number after five blanks; a serial number holding a P, X
    // or I, or five blanks of its own, must not cut it short, so the search starts at the last
    // such gap after the "S/N:" field when the item text has one (a resource holds no blanks).
    std::size_t start = 0;
    if (auto sn = label.find("S/N:"); sn != std::string::npos) {
        auto gap = label.rfind("     ");
        start = gap == std::string::npos || gap < sn ? sn : gap;
    }
    auto at = label.find_first_of("PXI", start);
    return at == std::string::npos ? std::string() : label.substr(at);
}

std::string identification_short_code(const std::string& selectedModel) {
    // First three dash-separated fields.
    std::string code;
    int dashes = 0;
    for (char c : selectedModel) {
        if (c == '-' && ++dashes == 3) break;
        code += c;
    }
    // The card reports the same identification for a model and its A version, except the
    // KM-247A family, which reports its A.
    if (code.rfind("KM-247A", 0) != 0)
        if (auto a = code.find('A', 3); a != std::string::npos) code.erase(a, 1);
    return code;
}

bool identification_matches(const std::string& cardId, const std::string& selectedModel) {
    std::string code = identification_short_code(selectedModel);
    return !code.empty() && cardId.find(code) != std::string::npos;
}
