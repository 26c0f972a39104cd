// The shared library shows its C interface under its own symbol version and nothing of its core.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <qvpci/virtual_bus.h>

TEST(TolvexLibrary, ExportsHardwareAccessUnderTolvex1Only) {
    // By path: under the address sanitizer dlopen runs from its interceptor, which does not
    // search the test program's run path.
    void* lib = dlopen(TOLVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"DMMSetPXITrigger", "GrdXingTest", "RD_PageFromE2P", "WR_PageToE2P", "WriteSPR",
                             "ReadSPR", "GetBAR0", "GetBAR1", "GetBAR2"})
        EXPECT_NE(dlvsym(lib, name, "TOLVEX_1"), nullptr) << name;
    // The core stays inside (tolpix carries its own copy).
    EXPECT_EQ(dlsym(lib, "_ZN7tolcore7readRegEii"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN7tolcore8openCardEi"), nullptr);

    // A slot that was never opened refuses, it does not touch a card.
    qvpci::UseVirtualBus(true);
    qvpci::ClearVirtualBus();
    auto getBar0 = reinterpret_cast<int (*)(int)>(dlsym(lib, "GetBAR0"));
    auto pageRead = reinterpret_cast<int (*)(int, int)>(dlsym(lib, "RD_PageFromE2P"));
    ASSERT_TRUE(getBar0 && pageRead);
    EXPECT_EQ(getBar0(0), -3);
    EXPECT_EQ(pageRead(17, 0), -3);
    EXPECT_EQ(pageRead(18, 0), -3);
    dlclose(lib);
}
