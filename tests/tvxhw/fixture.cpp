/*
 * Runs each CardBench test on a virtual bus in virtual time. SetUp clears the bus, releases and
 * resets every slot of the card family, and marks the clock. addCard attaches a shared card model,
 * openOne opens it as DMM 0, and startOne also runs the start-up sequence. seen() counts logged
 * MCU commands by byte.
 */
#include "fixture.h"

#include "core/startup.h"

#include <algorithm>
#include <qvpci/virtual_bus.h>

void CardBench::SetUp() {
    qvclock::UseVirtualTime(true);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    for (int i = 0; i < tolcore::family().slotCount; ++i) {
        tolcore::releaseCard(i);
        tolcore::resetCard(i);
    }
    mark();
}

void CardBench::TearDown() {
    for (int i = 0; i < tolcore::family().slotCount; ++i)
        tolcore::releaseCard(i);
    qvpci::ClearVirtualBus();
}

std::shared_ptr<tvxsim::TvxCard> CardBench::addCard(tvxsim::TvxCardConfig config) {
    auto card = std::make_shared<tvxsim::TvxCard>(std::move(config));
    qvpci::AttachVirtualCard(card);
    return card;
}

std::shared_ptr<tvxsim::TvxCard> CardBench::openOne(int type) {
    tvxsim::TvxCardConfig config;
    config.type = type;
    auto card = addCard(config);
    EXPECT_EQ(tolcore::openCard(0), 0);
    return card;
}

std::shared_ptr<tvxsim::TvxCard> CardBench::startOne(int type) {
    auto card = openOne(type);
    EXPECT_EQ(tolcore::startupSequence(0), 0);
    // Clearing the log and re-marking after start-up makes seen() and elapsed() count only what
    // the test itself does afterwards.
    card->mcu().log.clear();
    mark();
    return card;
}

int CardBench::seen(tvxsim::TvxCard& card, std::uint8_t command) {
    const auto& log = card.mcu().log;
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [command](const auto& s) { return s.command == command; }));
}
