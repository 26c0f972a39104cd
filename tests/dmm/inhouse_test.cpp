// The in-house cards through their drivers on the card models of the virtual bench: the KD-473
// (tolpix through tolwrap) and the KD-837 (tolvex), both loaded in the program at once.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dmm/all_dmm_functions.h"
#include "dmm/inhouse_drivers.h"
#include "dmm/measure_resistor.h"
#include "dmm_fixture.h"
#include "dmm/dmm_menu.h"
#include "exec/ruv_ui.h"
#include "switch/close_instruments.h"
#include "switch/find_modules.h"
#include "switch/init_instruments.h"


class InhouseTest : public DmmFixture {
protected:
    void SetUp() override {
        DmmFixture::SetUp();
        // The bench supplies the KD-473's calibration file and the KD-837 makes its own: both in
        // the test's scratch directory.
        setenv("QVRLX_CAL_DIR", (dir / "cal").c_str(), 1);
    }
    void TearDown() override {
        if (dmm_initialized) close_DMM(nDmm);
        if (qvsw_initialized && qvsw_handle) qvsw_close(qvsw_handle);
        qvsw_initialized = 0;
        qvsw_handle = 0;
        DmmFixture::TearDown();
    }
    void choose_km247() const {
        SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, "KM-247-2-x8");
        SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, "PXI0::10::INSTR");
    }
};

TEST_F(InhouseTest, Kd473InitReadsAndCloses) {
    start();
    ASSERT_EQ(select_dmm_by_name("kd473:0"), "");
    choose_km247();
    ASSERT_EQ(init_instruments(), 1) << results();
    EXPECT_NE(results().find("\nKD-473/TPX810/830\n\nid:4400   type:830   S/W version:2.000000\n"
                             "rate:100.000000 samples/s \n...done\n"),
              std::string::npos)
        << results();
    // All relays open: over range in the low range, -3 from the driver, no read error.
    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), -3);
    EXPECT_EQ(v, 1e99);
    EXPECT_EQ(DMMERROR, 0);
    // The high range reads the adapter's identification resistor in megohms.
    EXPECT_EQ(setrange_DMM_QVKD1(nDmm, 26), 0);
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_GT(v, 0.05);
    EXPECT_LT(v, 3.0);
    double rate = 0;
    EXPECT_EQ(tw_imports().DMMGetRate(nDmm, &rate), 0);
    EXPECT_EQ(rate, 50.0);
    EXPECT_EQ(setrange_DMM_QVKD1(nDmm, 17), 0);
    EXPECT_EQ(tw_imports().DMMGetRate(nDmm, &rate), 0);
    EXPECT_EQ(rate, 100.0);
    ui_headless::AddPopupRule("Init DMM Error", "ok");
    EXPECT_EQ(setrange_DMM_QVKD1(nDmm, 5), 2);
    EXPECT_EQ(close_instruments(), 1);
    EXPECT_EQ(dmm_initialized, 0);
}

TEST_F(InhouseTest, Kd837InitReadsAndCloses) {
    start();
    // A fresh machine: the driver makes its calibration file from the card, and says so.
    ui_headless::AddPopupRule("Unpacking & Saving Cal Record", "ok");
    ASSERT_EQ(select_dmm_by_name("kd837:0"), "");
    choose_km247();
    ASSERT_EQ(init_instruments(), 1) << results();
    EXPECT_NE(results().find("\nKD-837/TVX860/880\n\nid:4660   type:880   S/W version:1.320000\n"
                             "aperture:0.010000 s \n...done\n"),
              std::string::npos)
        << results();
    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), 116);
    EXPECT_EQ(v, 1e99);
    EXPECT_EQ(DMMERROR, 0);
    EXPECT_EQ(setrange_DMM_TVX880(nDmm, 34), 0);
    EXPECT_EQ(read_DMM(nDmm, &v), 0);
    EXPECT_GT(v, 0.05);
    EXPECT_LT(v, 2.4);
    EXPECT_EQ(setrange_DMM_TVX880(nDmm, 23), 0);
    EXPECT_EQ(close_instruments(), 1);
}

TEST_F(InhouseTest, ExpiredKd837WarnsAndGoesOn) {
    std::filesystem::create_directories(dir / "cal");
    // The card's own record, dated long ago, already in the file: DMMInit warns with 111.
    std::string record = "card_id 4660 type 880 calibration_date 01/01/2020\n";
    record += "ad\n1.0 42.0 1.0\nvdc\n0 1\n0 1\n0 1\n0 1\n0 1\nvac\n0\n0 1 1\n0 1 2\n0 1 3\n0 1 4\n0 1 5\n";
    record += "idc\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\niac\n0 1\n0 1\n0 1\n0 1\n";
    record += "2w-ohm\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n4w-ohm\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n0 1\n";
    record +=
        "counter\n1\ntemp\n0.1\ncaps\n1\n1\n1\n1\n1\n1\n1\n1\ndac\n0 1\n0 1\npktopk\n0 1\n0 1\n0 1\n0 1\n";
    record += "vdc_source\n0 1\nvac_source\n0 1\n0 "
              "1\ndci_source\n1\n1\n1\n1\n1\n1\ninductors\n1\n1\n1\n1\n1\n1\n1\n";
    std::ofstream(dir / "cal" / "tvxcal.dat") << record;
    start();
    ui_headless::AddPopupRule("DMM Error", "ok");
    ui_headless::AddPopupRule("DMM IS UNCALIBRATED", "ok");
    ASSERT_EQ(select_dmm_by_name("kd837:0"), "");
    ASSERT_EQ(init_DMM(), 1) << results();
    const auto p = popups();
    const auto at = [&](const std::string& line) { return std::find(p.begin(), p.end(), line) - p.begin(); };
    ASSERT_LT(at("DMM Error |  ***WARNING:code 111***"), static_cast<long>(p.size()))
        << ::testing::PrintToString(p);
    EXPECT_EQ(at("DMM Error | Expired Calibration"), at("DMM Error |  ***WARNING:code 111***") + 1);
    // The driver's own box is the program's popup, not a terminal line.
    EXPECT_NE(std::find_if(p.begin(), p.end(),
                           [](const std::string& l) { return l.rfind("DMM IS UNCALIBRATED |", 0) == 0; }),
              p.end());
    EXPECT_NE(results().find(" ***WARNING:code 111***Expired Calibration"), std::string::npos) << results();
}

struct InitFailure {
    const char* bench;
    const char* choice;
    const char* text;
};

// Each case is a bench of its own; the card models are put on the bus once per process.
class InhouseInitFailure : public InhouseTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InhouseInitFailure, EndsTheInitWithTheDriversText) {
    start(GetParam().bench);
    ui_headless::AddPopupRule("DMM Error", "ok");
    ASSERT_EQ(select_dmm_by_name(GetParam().choice), "");
    EXPECT_EQ(init_DMM(), 2);
    EXPECT_EQ(dmm_initialized, 0);
    const auto p = popups();
    EXPECT_NE(std::find(p.begin(), p.end(), std::string(GetParam().text)), p.end())
        << ::testing::PrintToString(p);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InhouseInitFailure,
    ::testing::Values(
        InitFailure{R"({"modules": [], "dmms": [{"family": "B", "card_id": 7, "faults": ["silent_mcu"]}]})",
                    "kd473:0", "DMM Error | Comm. Timeout"},
        InitFailure{R"({"modules": [], "dmms": [{"family": "B", "card_id": 7, "cal_type": 820}]})", "kd473:0",
                    "DMM Error | Wrong Type TPXNN in Cal record"},
        InitFailure{R"({"modules": [], "dmms": [{"family": "B", "card_id": 7, "faults": ["line_parity"]}]})",
                    "kd473:0", "DMM Error | Comm. Error"},
        InitFailure{R"({"modules": [], "dmms": [{"family": "B", "card_id": 7}]})", "kd473:1",
                    "DMM Error | Can't open PCI device."},
        InitFailure{R"({"modules": [], "dmms": [{"family": "A", "card_id": 7, "faults": ["wrong_ping"]}]})",
                    "kd837:0", "DMM Error | MCU com. fail"}));

TEST_F(InhouseTest, ResourceOneAddressesTheSecondCard) {
    start(R"({"modules": [], "dmms": [{"family": "B", "card_id": 11}, {"family": "B", "card_id": 12}]})");
    ASSERT_EQ(select_dmm_by_name("kd473:1"), "");
    ASSERT_EQ(init_DMM(), 1) << results();
    EXPECT_NE(results().find("id:12   type:830"), std::string::npos) << results();
}

TEST_F(InhouseTest, ReportersPassStatusesThrough) {
    start();
    ui_headless::AddPopupRule("DMM Error", "ok");
    EXPECT_EQ(ERRKD1(0), 0);
    EXPECT_EQ(ERRKD1(4400), 4400);
    EXPECT_EQ(ERR880(830), 830);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(ERRKD1(-33), -33);
    EXPECT_EQ(ERR880(-3), -3);
    EXPECT_EQ(popups(), (std::vector<std::string>{"DMM Error | Comm. Timeout", "DMM Error | Uninitialized"}));
}
