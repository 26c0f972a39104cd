// The plug-in DMM kind: loading, the four exports, bad libraries and bad readings.
#include <cstdlib>

#include "dmm/all_dmm_functions.h"
#include "dmm/measure_resistor.h"
#include "dmm/test_customDMMdll.h"
#include "dmm_fixture.h"

// Clearing dmm_initialized makes the next init_DMM load the library named here.
class PluginTest : public DmmFixture {
protected:
    void use_plugin(const std::string& path) {
        setenv("QVRLX_CUSTOM_DMM", path.c_str(), 1);
        selectedDMM = DMM_KIND_CUSTOM;
        dmm_initialized = 0;
        snprintf(DMM_resource, sizeof DMM_resource, "Dev2");
    }
};

// The fake's mode 1 sets the DMM number to 42 and reads 10.0, 10.5, 9.8, 10.2, 10.1, which settles
// at 10.1.
TEST_F(PluginTest, GoodPluginInitReadRangeClose) {
    start();
    use_plugin(fake_plugin(1));
    EXPECT_EQ(init_DMM(), 1);
    EXPECT_EQ(nDmm, 42);
    EXPECT_EQ(results(), "\nCustom DMM\n\nFAKE DMM mode 1 on Dev2...done\n");
    EXPECT_DOUBLE_EQ(measure_resistor(3, 0.0), 10.1);
    // The plug-in returns 101 for autorange and 100 for setrange, and both come back unchanged.
    EXPECT_EQ(autorange_DMM(0, 1), 101); // the plug-in's own status comes back unchanged
    EXPECT_EQ(setrange_DMM_custom(nDmm, 0), 100);
    EXPECT_EQ(close_DMM(nDmm), 1);
    EXPECT_EQ(dmm_initialized, 0);
}

// find_step looks up the step by name; its output shows a read before and after each range change.
TEST_F(PluginTest, SelfTestStep) {
    start();
    use_plugin(fake_plugin(1));
    ASSERT_EQ(init_DMM(), 1);
    clear_results();
    EXPECT_EQ(find_step("test_customDMMdll")(), 1);
    const std::string out = results();
    EXPECT_NE(out.find("\nread_DMM   ret:1     lpfValue:10.000000\nset high range\nread_DMM   ret:1     "
                       "lpfValue:10.500000\nset low range\nread_DMM   ret:1     lpfValue:9.800000 \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("BEGIN test_customDMMdll TEST"), std::string::npos);
}

// Four ways a library fails: a missing file, a missing export, a relative path and a failing init
// in mode 7; each makes init_DMM return 2 with one popup.
TEST_F(PluginTest, LibrariesThatCannotServe) {
    start();
    ui_headless::AddPopupRule("Init DMM Error", "ok");
    struct Case {
        std::string path;
        std::string popup; // part of the popup text
    };
    const Case cases[] = {
        {dir.string() + "/nowhere/libcustomDMM.so",
         "cannot load " + dir.string() + "/nowhere/libcustomDMM.so"},
        {fake_plugin(6), fake_plugin(6) + " does not export close_DMM_custom"},
        {"libfakedmm1.so", "must be an absolute path"},
        {fake_plugin(7), "Initialization"},
    };
    for (const auto& c : cases) {
        ui_headless::ClearPopupLog();
        use_plugin(c.path);
        EXPECT_EQ(init_DMM(), 2) << c.path;
        EXPECT_EQ(dmm_initialized, 0);
        ASSERT_EQ(popups().size(), 1u) << c.path;
        EXPECT_NE(popups()[0].find(c.popup), std::string::npos) << popups()[0];
    }
}

TEST_F(PluginTest, BadReadings) {
    start();
    ui_headless::AddPopupRule("DMM Error", "ok");
    struct Case {
        int mode;
        int status;     // of read_DMM
        double reading; // of read_DMM
        double settled; // of measure_resistor
    };
    const Case cases[] = {
        {2, 2, 0.0, 2.0},   // the read fails: never a 0-ohm contact
        {3, 2, 0.0, 2.0},   // not a number
        {4, 1, 1e99, 1e99}, // infinity is over range
        {5, 1, -3.0, 1e99}, // negative: open
    };
    for (const auto& c : cases) {
        // Unloaded first, so each mode's library is really loaded instead of the one before.
        unload_custom_dmm();
        use_plugin(fake_plugin(c.mode));
        ASSERT_EQ(init_DMM(), 1);
        ui_headless::ClearPopupLog();
        double v = 99;
        EXPECT_EQ(read_DMM(nDmm, &v), c.status) << c.mode;
        EXPECT_DOUBLE_EQ(v, c.reading) << c.mode;
        EXPECT_DOUBLE_EQ(measure_resistor(1, 0.0), c.settled) << c.mode;
        // Only a failed read adds the popup and the "DMM Read Error" line.
        if (c.status == 2) {
            EXPECT_EQ(popups().front(), "DMM Error | Read from DMM");
            EXPECT_NE(results().find("\nDMM Read Error\n"), std::string::npos);
        }
        close_DMM(nDmm);
    }
}
