// The family B cards of a bench file from anywhere: cards or a reason, never a crash; a card that
// is read gets its calibration record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tpx_bench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<tpxsim::BenchCard> cards;
    std::string error;
    if (!tpxsim::readBenchText(std::string(reinterpret_cast<const char*>(data), size), cards, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const auto& card : cards) {
        const std::string record =
            tpxsim::tpxCalRecord(card.config.cardId, card.calType ? card.calType : card.config.type,
                                 card.calDate.empty() ? "01/01/2026" : card.calDate);
        if (record.rfind("card_id " + std::to_string(card.config.cardId) + " ", 0) != 0) std::abort();
    }
    return 0;
}
