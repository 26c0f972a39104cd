// A card model seen through a counter: every port access is passed on to the model and counted,
// so tests and benchmarks can say what the driver asked of the card.
#pragma once

#include <memory>
#include <qvpci/virtual_bus.h>

#include "tvx_card.h"

namespace tvxsim {

class CountingCard final : public qvpci::VirtualCard {
public:
    explicit CountingCard(std::shared_ptr<TvxCard> card) : card_(std::move(card)) {}
    std::array<qvpci::VirtualBar, 6> bars() const override { return card_->bars(); }
    bool hasInterrupt() const override { return card_->hasInterrupt(); }
    void assignBar(int bar, std::uint64_t base) override { card_->assignBar(bar, base); }
    std::uint32_t configRead32(std::uint32_t offset) override { return card_->configRead32(offset); }
    std::uint32_t portRead(int bar, std::uint32_t offset, int width) override {
        ++ports;
        if (bar == 2 && (offset == 5 || offset == 6)) ++statusPolls;
        return card_->portRead(bar, offset, width);
    }
    void portWrite(int bar, std::uint32_t offset, int width, std::uint32_t value) override {
        ++ports;
        card_->portWrite(bar, offset, width, value);
    }
    TvxCard& card() { return *card_; }

    long ports = 0;
    long statusPolls = 0; // line and modem status reads: waiting for the card

private:
    std::shared_ptr<TvxCard> card_;
};

} // namespace tvxsim
