// DMM resources as the operator types them in the Select DMM prompts: taken or refused with a
// reason, and a DMM number the menu takes is the one the in-house card kinds open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dmm/dmm_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    for (bool card : {false, true}) {
        const std::string why = dmm_resource_refusal(typed, card, "0");
        if (!why.empty() && why.find("current resource 0 is kept") == std::string::npos) std::abort();
    }
    int number = -1;
    if (parse_card_number(typed, &number)) {
        if (number < 0) std::abort();
        const int opened = inhouse_dmm_number(typed.c_str());
        if (number <= 1000 && opened != number) std::abort();
    }
    inhouse_dmm_number(typed.c_str());
    return 0;
}
