// The in-house cards through their drivers on the card models of the virtual bench: the KD-473
// (tolpix through tolwrap) and the KD-837 (tolvex), both loaded in the program at once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string_view>

#include "bench.h"
#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm/inhouse_drivers.h"
#include "dmm/measure_resistor.h"
#include "dmm_fixture.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "qvpci/virtual_bus.h"
#include "switch/close_instruments.h"
#include "switch/find_modules.h"
#include "switch/init_instruments.h"
#include "switchbench/bench.h"
#include "test_name.h"
#include "tpx_bench.h"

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
void PrintTo(const InitFailure& c, std::ostream* os) {
    *os << c.choice << " -> " << c.text;
}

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
                    "kd837:0", "DMM Error | MCU com. fail"},
        // DMM numbers beyond the family's slots (the selection refuses what is not a number).
        InitFailure{"demo", "kd837:99", "DMM Error | Can't open PCI device"},
        InitFailure{"demo", "kd473:99", "DMM Error | Can't open PCI device."}),
    name_by([](const InitFailure& c) { return std::string(c.choice) + " " + c.text; }));

TEST_F(InhouseTest, ACalibrationFileTheBenchCannotSupplyIsNamedAndNotANoCard) {
    // A directory where the KD-473's calibration file belongs: the card is still in the chassis,
    // so the driver must name the file, not report that there is no card.
    std::filesystem::create_directories(dir / "cal" / "vxcacal.dat");
    start("demo");
    ui_headless::AddPopupRule("DMM Error", "ok");
    ASSERT_EQ(select_dmm_by_name("kd473:0"), "");
    EXPECT_EQ(init_DMM(), 2);
    const auto p = popups();
    EXPECT_NE(std::find(p.begin(), p.end(), std::string("DMM Error | Can't open Cal. file")), p.end())
        << ::testing::PrintToString(p);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "cal" / "vxcacal.dat")) << "left as it was";
}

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

// The drivers' answers the card models never give, put in the import tables in place of the
// driver's own function.
struct StandIn {
    const char* choice;
    const char* id_line;
    void (*install)();
};

void PrintTo(const StandIn& c, std::ostream* os) {
    *os << c.choice;
}

class InhouseTypeZero : public InhouseTest, public ::testing::WithParamInterface<StandIn> {};

TEST_P(InhouseTypeZero, StopsTheInitAfterTheIdLine) {
    start();
    ui_headless::AddPopupRule("", "ok");
    GetParam().install();
    ASSERT_EQ(select_dmm_by_name(GetParam().choice), "");
    EXPECT_EQ(init_DMM(), 2);
    EXPECT_EQ(dmm_initialized, 0);
    const std::string text = results();
    const auto id = text.find(GetParam().id_line);
    ASSERT_NE(id, std::string::npos) << text;
    EXPECT_EQ(text.find("type:", id), std::string::npos) << text;
    EXPECT_EQ(text.find("...done", id), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, InhouseTypeZero,
                         ::testing::Values(StandIn{"kd473:0", "\nid:4400   ",
                                                   [] { tw_imports().DMMGetType = [](int) { return 0; }; }},
                                           StandIn{"kd837:0", "\nid:4660   ",
                                                   [] { tvx_imports().DMMGetType = [](int) { return 0; }; }}),
                         name_by([](const StandIn& c) { return c.choice; }));

struct ReadCase {
    const char* choice;
    int (*read)(int, double*);
    int status;     // what read_DMM returns
    double reading; // what it leaves in the reading (a failed read leaves 0)
    int dmm_error;
    const char* what; // the driver's answer, for the case's name
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.choice << " -> " << c.status << ", DMMERROR " << c.dmm_error;
}

class InhouseRead : public InhouseTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(InhouseRead, StatusDecidesReadingAndError) {
    start();
    ui_headless::AddPopupRule("", "ok");
    ASSERT_EQ(select_dmm_by_name(GetParam().choice), "");
    ASSERT_EQ(init_DMM(), 1) << results();
    if (std::string_view(GetParam().choice).starts_with("kd473"))
        tw_imports().DMMRead = GetParam().read;
    else
        tvx_imports().DMMRead = GetParam().read;
    clear_results();
    ui_headless::ClearPopupLog();
    double v = -7;
    EXPECT_EQ(read_DMM(nDmm, &v), GetParam().status);
    EXPECT_EQ(v, GetParam().reading);
    EXPECT_EQ(DMMERROR, GetParam().dmm_error);
    const bool error = GetParam().dmm_error != 0;
    EXPECT_EQ(popups(),
              error ? std::vector<std::string>{"DMM Error | Read from DMM"} : std::vector<std::string>{});
    EXPECT_EQ(results(), error ? "\nDMM Read Error\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, InhouseRead,
    ::testing::Values(
        // Any status from 1 to 123 but the two over-range ones is a failed read, warnings included.
        ReadCase{"kd837:0", [](int, double* r) { return *r = 5.0, 118; }, 2, 0, 1, "warning 118"},
        ReadCase{"kd837:0", [](int, double* r) { return *r = 5.0, -13; }, 2, 0, 1, "error -13"},
        ReadCase{"kd837:0", [](int, double* r) { return *r = 5.0, 117; }, 117, 1e99, 0, "over range 117"},
        ReadCase{"kd473:0", [](int, double* r) { return *r = 5.0, -13; }, 2, 0, 1, "error -13"},
        ReadCase{"kd473:0", [](int, double* r) { return *r = 12.5, 0; }, 0, 12.5, 0, "reading"}),
    name_by([](const ReadCase& c) { return std::string(c.choice) + " " + c.what; }));

// The demo bench's card of the kind put on the bus by hand (so the bench's plug-ins stay out and
// the test holds the card), reading the DMM terminals of the chassis like the plug-in's card.
std::shared_ptr<qvpci::VirtualCard> attach_demo_card(bool familyB, const std::filesystem::path& calDir) {
    std::string error;
    if (familyB) {
        std::vector<tpxsim::BenchCard> cards;
        if (!tpxsim::readBenchCards("demo", cards, error)) return nullptr;
        if (!tpxsim::supplyCalRecord((calDir / "vxcacal.dat").string(), cards[0], error)) return nullptr;
        std::shared_ptr<tpxsim::TpxMcuState> state;
        auto card = tpxsim::makeTpxCard(cards[0].config, state);
        state->inputSource = [] {
            const double r = qvbench::dmm_reading(0);
            return r >= qvbench::kOpen ? std::numeric_limits<double>::infinity() : r;
        };
        qvpci::AttachVirtualCard(card);
        return card;
    }
    std::vector<tvxsim::BenchCard> cards;
    if (!tvxsim::readBenchCards("demo", cards, error)) return nullptr;
    auto card = std::make_shared<tvxsim::TvxCard>(cards[0].config);
    qvpci::AttachVirtualCard(card);
    return card;
}

class InhouseCardPulled : public InhouseTest, public ::testing::WithParamInterface<const char*> {};

// The card leaves the bus after the init: every read is a clear read error, the scan ends as a
// failed step at once instead of hanging, and the steps after it still run.
TEST_P(InhouseCardPulled, ReadsFailAndTheRunGoesOn) {
    const bool familyB = std::string_view(GetParam()).starts_with("kd473");
    std::filesystem::create_directories(dir / "cal");
    const auto card = attach_demo_card(familyB, dir / "cal");
    ASSERT_TRUE(card);
    start();
    ui_headless::AddPopupRule("", "ok");
    ASSERT_EQ(select_dmm_by_name(GetParam()), "");
    choose_km247();
    ASSERT_EQ(init_instruments(), 1) << results();
    double v = 0;
    EXPECT_EQ(read_DMM(nDmm, &v), familyB ? -3 : 116); // all relays open
    qvpci::DetachVirtualCard(card.get());
    ui_headless::ClearPopupLog();
    clear_results();

    v = -7;
    EXPECT_EQ(read_DMM(nDmm, &v), 2);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(DMMERROR, 1);
    const auto p = popups();
    EXPECT_NE(std::find(p.begin(), p.end(), "DMM Error | Read from DMM"), p.end())
        << ::testing::PrintToString(p);
    EXPECT_NE(results().find("\nDMM Read Error\n"), std::string::npos) << results();

    const auto scan = find_step("scan_DC1");
    ASSERT_TRUE(scan);
    EXPECT_NE(scan(), 1);
    close_instruments();
    EXPECT_EQ(dmm_initialized, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InhouseCardPulled, ::testing::Values("kd473:0", "kd837:0"), name_by_text);

// Each driver call of the inits failing in turn (a stand-in in its slot): the steps that decide
// stop the init with 2, the others only show the driver's text; the text is shown either way.
struct StepFailure {
    const char* choice;
    const char* call; // the failing driver call
    void (*install)();
    int init;
    const char* popup;
};

void PrintTo(const StepFailure& c, std::ostream* os) {
    *os << c.choice << " " << c.call;
}

class InhouseInitStep : public InhouseTest, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(InhouseInitStep, ShowsTheDriversTextAndStopsWhereItMatters) {
    start();
    ui_headless::AddPopupRule("", "ok");
    GetParam().install();
    ASSERT_EQ(select_dmm_by_name(GetParam().choice), "");
    EXPECT_EQ(init_DMM(), GetParam().init) << results();
    EXPECT_EQ(dmm_initialized, GetParam().init == 1 ? 1 : 0);
    const auto p = popups();
    EXPECT_NE(std::find(p.begin(), p.end(), std::string(GetParam().popup)), p.end())
        << ::testing::PrintToString(p);
}

constexpr const char* kTpxTimeout = "DMM Error | Comm. Timeout";       // -33
constexpr const char* kTvxUninitialized = "DMM Error | Uninitialized"; // -3

INSTANTIATE_TEST_SUITE_P(
    Steps, InhouseInitStep,
    ::testing::Values(
        StepFailure{"kd473:0", "DMMInit", [] { tw_imports().DMMInit = [](int, const char*) { return -33; }; },
                    2, kTpxTimeout},
        StepFailure{"kd473:0", "DMMGetType", [] { tw_imports().DMMGetType = [](int) { return -33; }; }, 2,
                    kTpxTimeout},
        StepFailure{"kd473:0", "DMMSetRate", [] { tw_imports().DMMSetRate = [](int, int) { return -33; }; },
                    2, kTpxTimeout},
        StepFailure{"kd473:0", "DMMGetRate",
                    [] { tw_imports().DMMGetRate = [](int, double*) { return -33; }; }, 1, kTpxTimeout},
        StepFailure{"kd473:0", "DMMSetFuncRange",
                    [] { tw_imports().DMMSetFuncRange = [](int, int) { return -33; }; }, 2, kTpxTimeout},
        StepFailure{"kd837:0", "DMMInit", [] { tvx_imports().DMMInit = [](int, const char*) { return -3; }; },
                    2, kTvxUninitialized},
        StepFailure{"kd837:0", "DMMGetType", [] { tvx_imports().DMMGetType = [](int) { return -3; }; }, 2,
                    kTvxUninitialized},
        StepFailure{"kd837:0", "DMMSetFuncRange",
                    [] { tvx_imports().DMMSetFuncRange = [](int, int) { return -3; }; }, 2,
                    kTvxUninitialized},
        StepFailure{"kd837:0", "DMMSetAperture",
                    [] { tvx_imports().DMMSetAperture = [](int, int) { return -3; }; }, 1, kTvxUninitialized},
        StepFailure{"kd837:0", "DMMGetAperture",
                    [] { tvx_imports().DMMGetAperture = [](int, double*) { return -3; }; }, 2,
                    kTvxUninitialized}),
    name_by([](const StepFailure& c) { return std::string(c.choice) + " " + c.call; }));

// A resource that reached DMM_resource without the menu's check (a saved panel state edited by
// hand) names no card: the init ends with the driver's text instead of touching another card.
TEST_F(InhouseTest, StoredResourceThatIsNoNumberFailsTheInit) {
    start();
    ui_headless::AddPopupRule("", "ok");
    for (const char* choice : {"kd473:0", "kd837:0"}) {
        ASSERT_EQ(select_dmm_by_name(choice), "");
        for (const char* stored : {"abc", "-1", "99999999999"}) {
            std::snprintf(DMM_resource, sizeof DMM_resource, "%s", stored);
            ui_headless::ClearPopupLog();
            EXPECT_EQ(init_DMM(), 2) << choice << " " << stored;
            EXPECT_EQ(dmm_initialized, 0);
            const auto p = popups();
            EXPECT_TRUE(
                std::any_of(p.begin(), p.end(),
                            [](const std::string& l) { return l.starts_with("DMM Error | Can't open PCI"); }))
                << choice << " " << stored << ::testing::PrintToString(p);
        }
    }
}
