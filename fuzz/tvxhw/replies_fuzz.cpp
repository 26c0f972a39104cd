// Every byte the MCU answers is taken from the input: the start-up, the EEPROM pages, the settings and
// the fast channel must end with a status (no crash, no hang, no read outside a buffer).
#include "core/card.h"
#include "core/diag.h"
#include "core/eeprom.h"
#include "core/fast.h"
#include "core/mcu.h"
#include "core/startup.h"
#include "tvx_card.h"

#include <cstddef>
#include <cstdint>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvclock::UseVirtualTime(true);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    auto card = std::make_shared<tvxsim::TvxCard>();
    card->mcu().keepLog = false;
    std::size_t next = 0;
    card->faults.answerFilter = [&](std::uint8_t b) { return next < size ? data[next++] : b; };
    qvpci::AttachVirtualCard(card);
    if (tolcore::openCard(0) == 0) {
        tolcore::startupSequence(0);
        tolcore::Page page{};
        tolcore::readPage(0, 7, page);
        tolcore::writePage(0, 7, page);
        tolcore::mcuVersion(0);
        tolcore::mcuSetGain(0, 'H');
        tolcore::mcuCounterStart(0);
        if (tolcore::fastEnter(0) == 0) tolcore::fastNextWord(0);
        tolcore::GrdXingTest(0, 2, 3);
    }
    tolcore::releaseCard(0);
    qvpci::ClearVirtualBus();
    return 0;
}
