// Identification texts as the modules report them and the menu items made of them: the model and
// serial number are split off or the text refused, and the resource read back from a menu item is
// the resource it was made with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvsw/qvsw.h"
#include "switch/module_id.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string id(reinterpret_cast<const char*>(data), size);
    std::string model, serial;
    if (parse_card_id(id, &model, &serial)) {
        const std::string resource = "PXI0::11::INSTR";
        const std::string label = module_label(model, QVSW_TYPE_MATRIX, 4, serial, resource);
        if (label_resource(label) != resource) std::abort();
        int questions = 0;
        select_module_variant(model, [&](const std::string&, const std::string&) { return ++questions % 2; });
        identification_matches(id, model);
    }
    identification_short_code(id);
    label_resource(id);
    return 0;
}
