// Unloading the library shuts down every DMM still initialised, as DMMTerminate would.
#include "records.h"
#include "tvx_card.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>

TEST(Unload, ShutsDownInitialisedSlots) {
    qvclock::UseVirtualTime(true);
    qvclock::SetVirtualCalendar(2024, 1, 10);
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    const auto dir = std::filesystem::path(::testing::TempDir()) / "tvxcal_unload";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "tvxcal.dat") << calRecord(0x1234, 880);
    setenv("QVRLX_CAL_DIR", dir.c_str(), 1);
    auto card = std::make_shared<tvxsim::TvxCard>();
    qvpci::AttachVirtualCard(card);

    void* lib = dlopen(TOLVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<int (*)(int, const char*)>(dlsym(lib, "DMMInit"));
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init(0, "C:\\tvxcal.dat"), 0);
    card->mcu().dcSource = true;
    card->mcu().log.clear();
    ASSERT_EQ(dlclose(lib), 0);

    // Range 3 (configuration 8), DC source off, card released: its interrupt disabled again.
    bool range3 = false;
    for (const auto& seen : card->mcu().log)
        range3 |= seen.command == 'Z' && !seen.params.empty() && seen.params[0] == 8;
    EXPECT_TRUE(range3);
    EXPECT_FALSE(card->mcu().dcSource);
    EXPECT_EQ(card->bridge(0x4C) & 0x40, 0u);

    // A fresh load starts from the template: the slot is free again.
    lib = dlopen(TOLVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    init = reinterpret_cast<int (*)(int, const char*)>(dlsym(lib, "DMMInit"));
    EXPECT_EQ(init(0, "C:\\tvxcal.dat"), 0);
    dlclose(lib);
    qvpci::ClearVirtualBus();
    std::filesystem::remove_all(dir);
}
