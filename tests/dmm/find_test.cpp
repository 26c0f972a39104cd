// Finding instruments instead of typing their resource: "find" in a VISA resource prompt lists what
// answers (the bench's instruments over their own links, each with its identification) and the
// number picked becomes the resource; nothing answering ends within the time-out with the current
// resource kept. Batch mode lists the same with --list-instruments.
#include <chrono>
#include <sstream>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_find.h"
#include "dmm_fixture.h"
#include "exec/ruv_ui.h"
#include "exec/shared_state.h"
#include "program_run.h"
#include "scpibench/scpibench.h"

namespace {

// The eight LAN resources of the demo bench. The first test expects each of them in the list, and
// the second silences each with NoAnswer.
const char* const kDemoLan[] = {"TCPIP0::127.0.0.1::5025::SOCKET",   "TCPIP0::127.0.0.1::5026::SOCKET",
                                "TCPIP0::127.0.0.1::inst0::INSTR",   "TCPIP0::127.0.0.1::hislip0::INSTR",
                                "TCPIP0::127.0.0.2::inst0::INSTR",   "TCPIP0::127.0.0.3::hislip0::INSTR",
                                "TCPIP0::127.0.0.4::hislip0::INSTR", "TCPIP0::127.0.0.5::inst0::INSTR"};

// The resource listed under `number` in the text of the list prompt.
std::string listed(const std::string& text, int number) {
    std::istringstream in(text);
    // Numbers below 10 get a leading space so the entries line up. Number 3 gives the mark " 3  "
    // and 12 gives "12  ". The resource is the rest of the line after the mark.
    const std::string mark = (number < 10 ? " " : "") + std::to_string(number) + "  ";
    // rfind at position 0 matches only lines that start with the mark, so the indented
    // identification lines under each resource never match.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(mark, 0) == 0) return line.substr(mark.size());
    // An empty string means no line carried that number.
    return {};
}

} // namespace

class FindTest : public DmmFixture {
protected:
    // The answers are queued before the menu pick, and the resource prompts consume them in order.
    void pick_agilent_with(std::initializer_list<const char*> answers) const {
        for (const char* a : answers)
            ui_headless::QueuePopupAnswer(a);
        ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_DMM_AGILENT);
    }
};

TEST_F(FindTest, ListsTheBenchInstrumentsWithTheirIdentificationAndTakesTheOnePicked) {
    start();
    ui_headless::ClearPopupLog();
    // "text:find" asks for the list, and "text:3" picks entry 3 from it.
    pick_agilent_with({"text:find", "text:3"});
    const auto& log = ui_headless::PopupLog();
    // Two popups appear: the FIND help text first, then the list itself.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].text.find("FIND lists the instruments present"), std::string::npos) << log[0].text;
    const std::string& list = log[1].text;
    for (const char* resource : kDemoLan)
        EXPECT_NE(list.find(resource), std::string::npos) << resource << "\n" << list;
    // Each identification follows its resource on the next line, indented four spaces.
    EXPECT_NE(list.find("ASRL1::INSTR\n    KEITHLEY INSTRUMENTS INC.,MODEL 2015"), std::string::npos) << list;
    EXPECT_NE(list.find("TCPIP0::127.0.0.4::hislip0::INSTR\n    Keysight Technologies,34465A"),
              std::string::npos)
        << list;
    EXPECT_LT(list.find("TCPIP0::"), list.find("ASRL1::")) << "LAN instruments come first";
    // listed() reads entry 3 back from the shown list, so the check does not depend on the order
    // of the list.
    EXPECT_EQ(std::string(DMM_resource), listed(list, 3));
    EXPECT_EQ(selectedDMM, DMM_KIND_HP34401);
    // the instrument picked works
    EXPECT_EQ(init_DMM(), 1);
    close_DMM(nDmm);
}

TEST_F(FindTest, NothingAnsweringEndsWithinTheTimeOutAndKeepsTheResource) {
    start();
    // A known resource is set first, so the test can check that it survives a search that finds
    // nothing.
    pick_agilent_with({"text:TCPIP0::127.0.0.1::5025::SOCKET"});
    qvscpi::start();
    for (const char* resource : kDemoLan)
        qvscpi::set_fault(resource, qvscpi::Fault::NoAnswer);
    qvscpi::set_fault("ASRL1::INSTR", qvscpi::Fault::NoAnswer);
    ui_headless::ClearPopupLog();
    const auto begin = std::chrono::steady_clock::now();
    // FIND in capitals also starts the search, and "ok" dismisses the no-answer popup.
    pick_agilent_with({"text:FIND", "ok"});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The faults are cleared before any ASSERT can return early, so later tests never meet
    // silenced instruments.
    for (const char* resource : kDemoLan)
        qvscpi::set_fault(resource, qvscpi::Fault::None);
    qvscpi::set_fault("ASRL1::INSTR", qvscpi::Fault::None);
    // DMM_FIND_TIMEOUT_MS is in milliseconds, so it is divided by 1000 and given one second of
    // slack.
    EXPECT_LT(took, DMM_FIND_TIMEOUT_MS / 1000.0 + 1.0);
    ASSERT_EQ(ui_headless::PopupLog().size(), 2u);
    EXPECT_NE(ui_headless::PopupLog()[1].text.find("no instrument answered"), std::string::npos);
    EXPECT_EQ(std::string(DMM_resource), "TCPIP0::127.0.0.1::5025::SOCKET");
}

TEST(ListInstruments, BatchModePrintsEachInstrumentWithItsIdentification) {
    const ProgramRun run = run_program("--list-instruments --bench demo", "QVRLX_VISA_LIBRARY=builtin");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("TCPIP0::127.0.0.1::inst0::INSTR  HEWLETT-PACKARD,34401A"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("TCPIP0::127.0.0.1::hislip0::INSTR  Agilent Technologies,34410A"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("TCPIP0::127.0.0.5::inst0::INSTR  Keysight Technologies,34470A"),
              std::string::npos)
        << run.out;
    // --list-instruments with --headless and no bench is refused with exit code 2.
    const ProgramRun refused = run_program("--list-instruments --headless");
    EXPECT_EQ(refused.exit_code, 2);
}
