// The DMM front end: dispatch by kind, the simulated and hand held DMMs, and the kinds whose
// drivers are not part of this build.
#include <cstdlib>

#include "dmm/all_dmm_functions.h"
#include "dmm_fixture.h"

class FrontEndTest : public DmmFixture {};

TEST_F(FrontEndTest, SimulatedDmmRepeatsTheUnseededSequence) {
    start();
    selectedDMM = DMM_KIND_SIMULATE;
    EXPECT_EQ(init_DMM(), 1);
    EXPECT_EQ(dmm_initialized, 1);
    EXPECT_EQ(results(), "\nSIMULATE\n");
    std::srand(1); // what every program start begins with
    std::vector<double> readings;
    for (int i = 0; i < 20; ++i) {
        double v = -1;
        EXPECT_EQ(read_DMM(nDmm, &v), 1);
        readings.push_back(v);
    }
    std::srand(1);
    for (double v : readings)
        EXPECT_EQ(v, std::rand() % 100);
    EXPECT_EQ(autorange_DMM(nDmm, 1), 2);
    EXPECT_EQ(close_DMM(nDmm), 0);
    EXPECT_EQ(dmm_initialized, 0);
}

TEST_F(FrontEndTest, NoDmmSelected) {
    start();
    ui_headless::AddPopupRule("Init DMM", "ok");
    double v = 7;
    EXPECT_EQ(init_DMM(), 2);
    EXPECT_EQ(read_DMM(nDmm, &v), 2);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(autorange_DMM(nDmm, 0), 2);
    EXPECT_EQ(close_DMM(nDmm), 2);
    EXPECT_EQ(popups(),
              std::vector<std::string>{"Init DMM | wrong or no DMM selected\n please consult Quorvel "
                                       "Vuzuruziro for implementation"});
}

TEST_F(FrontEndTest, HandHeldDmm) {
    start();
    selectedDMM = DMM_KIND_HANDHELD;
    EXPECT_EQ(init_DMM(), 1);
    EXPECT_EQ(dmm_initialized, 1); // so that the measuring steps run with it
    EXPECT_EQ(results(), "\nUse Hand Held DMM\n");
    double v = 7;
    EXPECT_EQ(read_DMM(nDmm, &v), 2);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ResFunction_DMM(nDmm, 4), 2);
}
