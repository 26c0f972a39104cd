/*
 * Prepares each session test with virtual time on a fixed calendar day, an emptied virtual PCI
 * bus, a calibration directory of the test's own named through QVRLX_CAL_DIR, and a hook that
 * records message box titles in a file-level list, which takeBoxes hands over and empties. SetUp
 * removes the directory but does not create it; writeFile does, so a test that writes nothing has
 * no directory. TearDown terminates each initialised slot, closes PCI on all of them, clears the
 * bus and drops the hook before removing the directory.
 */
#include "session_fixture.h"

#include <cstdlib>
#include <fstream>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>
#include <sstream>

namespace {

std::vector<std::string> boxes;

void recordBox(int, const char* title, const char*) {
    boxes.emplace_back(title);
}

} // namespace

void Session::SetUp() {
    qvclock::UseVirtualTime(true);
    qvclock::SetVirtualCalendar(2024, 1, 10);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tvxcal_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    setenv("QVRLX_CAL_DIR", dir_.c_str(), 1);
    TvxSetMessageBoxHook(recordBox);
    boxes.clear();
}

void Session::TearDown() {
    for (int n = 0; n < TVX_MAX_DMMS; ++n) {
        if (DMMIsInitialized(n)) DMMTerminate(n);
        DMMClosePCI(n);
    }
    qvpci::ClearVirtualBus();
    TvxSetMessageBoxHook(nullptr);
    std::filesystem::remove_all(dir_);
}

std::shared_ptr<tvxsim::TvxCard> Session::addCard(int type, const std::string& store, std::uint16_t id) {
    tvxsim::TvxCardConfig config;
    config.type = type;
    config.cardId = id;
    // An empty store leaves the model's own EEPROM contents; otherwise the text is copied with a
    // NUL after it, the terminator the store's reader looks for.
    if (!store.empty()) {
        config.eeprom.assign(store.begin(), store.end());
        config.eeprom.push_back(0);
    }
    auto card = std::make_shared<tvxsim::TvxCard>(std::move(config));
    qvpci::AttachVirtualCard(card);
    return card;
}

std::string Session::storeText(tvxsim::TvxCard& card) {
    const auto& e = card.mcu().eeprom;
    std::string text;
    // Stops at a NUL or at an erased 0xFF byte, so an erased store reads as "".
    for (std::size_t i = 0; i < e.size() && e[i] != 0 && e[i] != 0xFF; ++i)
        text += static_cast<char>(e[i]);
    return text;
}

std::string Session::readFile(const std::string& name) const {
    std::ifstream in(calPath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Session::writeFile(const std::string& text, const std::string& name) const {
    std::filesystem::create_directories(dir_);
    std::ofstream(calPath(name), std::ios::binary) << text;
}

std::vector<std::string> Session::takeBoxes() {
    std::vector<std::string> b;
    // swap hands over the titles and leaves the list empty for the next call.
    b.swap(boxes);
    return b;
}
