// A virtual bus in virtual time, with TVX8xx card models attached by the test.
#pragma once

#include "core/card.h"
#include "tvx_card.h"

#include <gtest/gtest.h>
#include <memory>
#include <qvclock/clock.h>

class CardBench : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches a card model; cards get DMM numbers in the order they are added.
    std::shared_ptr<tvxsim::TvxCard> addCard(tvxsim::TvxCardConfig config = {});
    // Adds a card and opens it as DMM 0.
    std::shared_ptr<tvxsim::TvxCard> openOne(int type = 880);
    // Adds a card, opens it and runs the start-up; asserts it succeeds.
    std::shared_ptr<tvxsim::TvxCard> startOne(int type = 880);

    // Commands the MCU received with this byte.
    static int seen(tvxsim::TvxCard& card, std::uint8_t command);
    // Virtual seconds since the mark.
    double elapsed() const { return qvclock::Seconds() - mark_; }
    void mark() { mark_ = qvclock::Seconds(); }

private:
    double mark_ = 0;
};
