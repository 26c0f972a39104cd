/*
 * Implements the RcardBench helpers. TearDown clears pause-on-fail and the custom DMM reader
 * before the base bench tears down. open_card wraps the fault objects in the bench's faults array.
 * answer and popups drive the headless popups. store reads a calibration store through a qvsw
 * session of its own on the bench resource.
 */
#include "rcard_fixture.h"

#include <fmt/format.h>

#include "dmm/all_dmm_functions.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "qvsw/qvsw.h"
#include "ui/ui.h"

namespace {
constexpr const char* kResource = "PXI1::11::INSTR"; // where RelayBench puts its module
}

void RcardBench::TearDown() {
    PauseOnFail = 0;
    set_dmm_reader(DMM_KIND_CUSTOM, nullptr);
    RelayBench::TearDown();
}

void RcardBench::open_card(const std::string& model, const std::string& faults) {
    // An empty string adds nothing; otherwise drift(1, 5.0) becomes "faults": [{"kind": "drift",
    // ...}].
    open(model, faults.empty() ? "" : "\"faults\": [" + faults + "]");
}

void RcardBench::answer(std::initializer_list<const char*> answers) {
    for (const char* a : answers)
        ui_headless::QueuePopupAnswer(a);
}

std::vector<std::string> RcardBench::popups(const std::string& title) {
    std::vector<std::string> texts;
    for (const auto& p : ui_headless::PopupLog())
        if (p.title.find(title) != std::string::npos) texts.push_back(p.text);
    return texts;
}

std::vector<double> RcardBench::store(int sub, int which, int count) {
    int h = 0;
    // Any slot the read does not fill keeps -1.0.
    std::vector<double> values(count, -1.0);
    EXPECT_EQ(qvsw_init(kResource, 1, 0, &h), 0);
    EXPECT_EQ(qvsw_readCalibrationFP(h, sub, which, 0, count, values.data()), 0);
    qvsw_close(h);
    return values;
}

int RcardBench::count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes after each match, so overlaps count once: "aa" in "aaa" gives 1.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

std::string drift(int subunit, double ohms) {
    // Doubled braces are fmt escapes that print a literal brace.
    return fmt::format(R"({{"kind": "drift", "subunit": {}, "ohms": {}}})", subunit, ohms);
}
