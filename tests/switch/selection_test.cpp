// Discovery, the module menu, the variant questions, identification and catalogue lookup; and
// every catalogue model placed on the bench coming back as its own entry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "switchbench/bench.h"
#include "ui/ui.h"

namespace {

// Answers the variant questions from a list, recording them.
struct Operator {
    // Answers are consumed front first. Once they run out, every further question gets 0, meaning
    // no.
    explicit Operator(std::vector<int> a = {}) : answers(std::move(a)) {}
    std::vector<int> answers;
    std::vector<std::string> asked;
    // The returned function captures this, so the Operator must outlive every use of it. Each
    // question is recorded as "title: text".
    ConfirmFn fn() {
        return [this](const std::string& title, const std::string& text) {
            asked.push_back(title + ": " + text);
            int a = answers.empty() ? 0 : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return a;
        };
    }
};

TEST(Selection, LabelsAndIdentificationTexts) {
    // A suffix like -x4 is added from the numeric arguments, or none at all. The serial follows
    // three blanks and the resource five.
    EXPECT_EQ(module_label("KM-957-1", 4, 4, "1234", "PXI0::11::INSTR"),
              "KM-957-1-x4   S/N:1234     PXI0::11::INSTR");
    EXPECT_EQ(module_label("KM-101-1", 2, 1, "77", "PXI2::3::INSTR"), "KM-101-1   S/N:77     PXI2::3::INSTR");
    std::string model, serial;
    // The id splits at commas into maker, model, serial and version, and a string too short to
    // hold them fails.
    ASSERT_TRUE(parse_card_id("Quorvel Vuzuruziro  ,KM-957-1,1234,1.3", &model, &serial));
    EXPECT_EQ(model, "KM-957-1");
    EXPECT_EQ(serial, "1234");
    EXPECT_FALSE(parse_card_id("short", &model, &serial));
    // The resource must be taken as the last field, since neither searching for PXI nor for five
    // blanks is reliable.
    EXPECT_EQ(label_resource("KM-957-1-x4   S/N:1234     PXI0::11::INSTR"), "PXI0::11::INSTR");
    EXPECT_EQ(label_resource("KM-101-1   S/N:XP9     PXI2::3::INSTR"), "PXI2::3::INSTR")
        << "a serial number with P, X or I does not cut the resource";
    EXPECT_EQ(label_resource("KM-621-1   S/N:12     PX     PXI0::11::INSTR"), "PXI0::11::INSTR")
        << "nor one with five blanks of its own";
}

// KM-621-1 asks two questions: yes to the first gives 10/8/2, no then yes gives 20/4/2, and no to
// both gives "". KM-345-1-x4 asks one, and yes inserts A after the number. A model without
// variants asks nothing.
TEST(Selection, VariantQuestions) {
    Operator op({0, 0});
    EXPECT_EQ(select_module_variant("KM-621-1", op.fn()), "") << "no to both leaves no module";
    ASSERT_EQ(op.asked.size(), 2u);
    EXPECT_EQ(op.asked[0], "KM-621-1 selection: is module a 10 banks, 8 ch, 2 pole (10/8/2) version?");
    EXPECT_EQ(op.asked[1], "KM-621-1 selection: is module a 20 banks, 4 ch, 2 pole (20/4/2) version?");
    Operator yes({1}), noyes({0, 1}), a({1}), none;
    EXPECT_EQ(select_module_variant("KM-621-1", yes.fn()), "KM-621-1-10/8/2");
    EXPECT_EQ(select_module_variant("KM-621-1", noyes.fn()), "KM-621-1-20/4/2");
    EXPECT_EQ(select_module_variant("KM-345-1-x4", a.fn()), "KM-345A-1-x4");
    EXPECT_EQ(a.asked, std::vector<std::string>{"KM-345-1-x4 selection: is module an A version?"});
    EXPECT_EQ(select_module_variant("KM-247-2-x8", none.fn()), "KM-247-2-x8");
    EXPECT_TRUE(none.asked.empty());
}

// identification_short_code keeps the first two dash fields. For KM-990A-1 it drops the A, so a
// card reporting KM-990-1 matches, while KM-247A-2 keeps its A and so does not match KM-247-2.
TEST(Selection, IdentificationIgnoresTheAOfAVersions) {
    module_list();
    const std::string card = "Quorvel Vuzuruziro  ,KM-990-1,5501,1.0";
    EXPECT_EQ(identification_short_code("KM-990A-1"), "KM-990-1");
    EXPECT_TRUE(identification_matches(card, "KM-990A-1"));
    EXPECT_EQ(lookup_module("KM-990A-1"), 5);
    EXPECT_EQ(identification_short_code("KM-247A-2-d-x8"), "KM-247A-2");
    EXPECT_FALSE(identification_matches("Quorvel Vuzuruziro  ,KM-247-2,1,1", "KM-247A-2-d-x8"));
    EXPECT_FALSE(identification_matches(card, "")) << "an empty selection never matches";
    EXPECT_FALSE(identification_matches(card, "KM-241-1"));
}

// The answers an operator who knows the module gives to the variant questions.
Operator operator_for(const std::string& code) {
    Operator op;
    // Each variant family found in the code is answered yes only when the code starts with that
    // family followed by A: KM-990A-1… gets 1, KM-990-1… gets 0.
    for (const char* family : {"KM-990", "KM-345", "KM-712", "KM-996"})
        if (code.find(family) != std::string::npos)
            op.answers.push_back(code.find(std::string(family) + "A") == 0);
    // The KM-621 variants need their own answers: yes for 10/8/2, then no and yes for 20/4/2.
    if (code.find("KM-621-1-10/8/2") == 0) op.answers.push_back(1);
    if (code.find("KM-621-1-20/4/2") == 0) op.answers = {0, 1};
    return op;
}

// Every catalogue code alone on a bench must come back as its own entry: discovered, answered
// through the variant questions, identified, looked up, sized, and then fully numbered by
// init_matrix.
TEST(Selection, EveryCatalogueModelOnTheBenchComesBackAsItsEntry) {
    module_list();
    for (int entry = 1; entry <= RLX_LAST_MODULE; ++entry) {
        const std::string code = RLXmodules[entry].code;
        SCOPED_TRACE(code);
        ASSERT_EQ(
            qvbench::load_text(R"({"modules": [{"resource": "PXI1::4::INSTR", "model": ")" + code + "\"}]}"),
            "");
        auto found = discover_qvsw_modules();
        ASSERT_EQ(found.size(), 1u);
        Operator op = operator_for(code);
        // The label's first word is the model offered to the variant questions; the operator's
        // answers must rebuild the catalogue code from it.
        std::string model =
            select_module_variant(found[0].label.substr(0, found[0].label.find(' ')), op.fn());
        EXPECT_EQ(label_resource(found[0].label), "PXI1::4::INSTR");

        int h = 0;
        ASSERT_EQ(qvsw_init("PXI1::4::INSTR", 1, 1, &h), 0);
        char id[QVSW_CARD_ID_LEN];
        qvsw_getCardId(h, id);
        EXPECT_TRUE(identification_matches(id, model)) << id << " / " << model;
        int hit = lookup_module(model.c_str());
        std::string subunits, kora;
        // read_module_sizes sets MAX_X, which check_module_channels then uses to choose among
        // entries sharing the model text, so the sizes must be read first.
        EXPECT_EQ(read_module_sizes(h, &subunits, &kora), 0);
        EXPECT_EQ(check_module_channels(model.c_str(), hit), entry) << model;
        EXPECT_EQ(usedRLXmodule, entry);
        qvsw_close(h);

        // The sizes the card reports number every crosspoint of the relay tables.
        EXPECT_EQ(matrix_limits_error(), "");
        init_matrix();
        int topology = RLXmodules[entry].topology;
        // Topology 0 has no lookup table (digital I/O), and topology 29 is the Tributary entry 66,
        // whose names live in tributary rather than MATRIX.
        if (topology == 0 || topology == 29) continue;
        // Bank topologies use sub-units as planes, single topologies plane 1 only, and the rest
        // one plane per daughter card. Topologies 17 and 32 fill rows 1 to 4 whatever MAX_Y is.
        const bool banks =
            topology == 11 || topology == 15 || topology == 16 || topology == 17 || topology == 34;
        const bool single = topology == 18 || topology == 19 || topology == 30;
        const int planes = banks ? MAX_SUB : single ? 1 : MAX_DC;
        const int rows = topology == 17 || topology == 32 ? 4 : MAX_Y;
        int missing = 0;
        for (int d = 1; d <= planes; ++d)
            for (int y = 1; y <= rows; ++y)
                for (int x = 1; x <= MAX_X; ++x)
                    missing += MATRIX[d][y][x].relay <= 0;
        EXPECT_EQ(missing, 0) << "MAX_X " << MAX_X << " MAX_Y " << MAX_Y << " MAX_DC " << MAX_DC;
    }
    // The demo bench is restored for the tests that load nothing themselves.
    qvbench::load("demo");
}

class ModuleMenu : public ::testing::Test {
protected:
    // Opens the headless UI with the driver's callbacks registered, loads the panel and its menu
    // bar, and fails with the UI error text if a handle is not positive.
    void SetUp() override {
        InitCVIRTE(0, nullptr, UiBackend::Headless);
        ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::TakeDefault);
        register_ruv_ui();
        UI_Handle = LoadPanel(0, RUV_UI_FILE, IVPUI);
        ASSERT_GT(UI_Handle, 0) << GetUILastErrorText();
        UI_MenuBarHandle = LoadMenuBar(UI_Handle, RUV_UI_FILE, RUV_MENU);
        ASSERT_GT(UI_MenuBarHandle, 0) << GetUILastErrorText();
        ASSERT_EQ(qvbench::load("demo"), "");
    }
    // The global handles are zeroed so that a later test cannot reach a panel closed with the
    // runtime.
    void TearDown() override {
        CloseCVIRTE();
        UI_Handle = UI_MenuBarHandle = 0;
    }
    // Returns the labels of the switch submenu in menu order.
    std::vector<std::string> items() {
        std::vector<int> ids;
        GetMenuItems(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_SWITCH_SUBMENU, &ids);
        std::vector<std::string> labels;
        for (int id : ids) {
            std::string label;
            GetMenuBarAttribute(UI_MenuBarHandle, id, ATTR_LABEL_TEXT, &label);
            labels.push_back(label);
        }
        return labels;
    }
};

TEST_F(ModuleMenu, ModulesAppearInReverseOrderOfDiscovery) {
    EXPECT_EQ(items(), std::vector<std::string>{"no modules available"});
    // Discovery returns the module count and fills the menu so that the last resource found,
    // PXI0::15, comes first and PXI0::10 comes last.
    EXPECT_EQ(Find_QVSW_Modules(), 6u);
    auto labels = items();
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels.front(), "KM-958-3   S/N:958317     PXI0::15::INSTR");
    EXPECT_EQ(labels[4], "KM-957-1-x4   S/N:957114     PXI0::11::INSTR");
    EXPECT_EQ(labels.back(), "KM-247-2-x8   S/N:472001     PXI0::10::INSTR");
    int count = 0;
    qvsw_findResources(&count);
    // Handles 1..count must all be refused after discovery. Each pass also opens and closes one
    // session of its own.
    for (int i = 0; i < count; ++i) { // discovery closed every session it opened
        int h = 0;
        EXPECT_EQ(qvsw_clearCard(i + 1), QVSW_ERR_BAD_HANDLE);
        qvsw_init("PXI0::10::INSTR", 1, 0, &h), qvsw_close(h);
    }
}

// A session is opened and marked before the pick, so the test can show that picking the last item
// fills the model and resource controls and also closes that session.
TEST_F(ModuleMenu, PickingAnItemSelectsModelAndResourceAndEndsTheSession) {
    Find_QVSW_Modules();
    std::vector<int> ids;
    GetMenuItems(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_SWITCH_SUBMENU, &ids);
    ASSERT_EQ(qvsw_init("PXI0::10::INSTR", 1, 1, &qvsw_handle), 0);
    qvsw_initialized = 1;
    ui_headless::PickMenuItem(UI_MenuBarHandle, ids.back());
    std::string model, resource;
    GetCtrlVal(UI_Handle, IVPUI_SEL_KORA, &model);
    GetCtrlVal(UI_Handle, IVPUI_RSC_KORA, &resource);
    EXPECT_EQ(model, "KM-247-2-x8");
    EXPECT_EQ(resource, "PXI0::10::INSTR");
    EXPECT_EQ(qvsw_initialized, 0);
    EXPECT_EQ(qvsw_clearCard(qvsw_handle), QVSW_ERR_BAD_HANDLE);
}

TEST_F(ModuleMenu, NoModulesKeepsThePlaceholderAndOnlyPxiResourcesAreTried) {
    // With no modules, discovery returns 0 and the placeholder item stays.
    ASSERT_EQ(qvbench::load_text(R"({"modules": []})"), "");
    EXPECT_EQ(Find_QVSW_Modules(), 0u);
    EXPECT_EQ(items(), std::vector<std::string>{"no modules available"});

    std::string list;
    for (int i = 0; i < 49; ++i)
        list += (i ? "," : "") + std::string(R"({"resource": "PXI3::)") + std::to_string(i) +
                R"(::INSTR", "model": "KM-241-1"})";
    list += R"(,{"resource": "GPIB0::5::INSTR", "model": "KM-241-1"})"; // not a PXI resource: not tried
    ASSERT_EQ(qvbench::load_text(R"({"modules": [)" + list + "]}"), "");
    std::vector<std::string> skipped;
    // All 49 PXI entries are found, and the GPIB entry is neither found nor reported as skipped,
    // because it is never tried.
    EXPECT_EQ(discover_qvsw_modules(&skipped).size(), 49u);
    EXPECT_TRUE(skipped.empty());
}

// A plain KORA module keeps the sizes of its last sub-unit with the card count; the bus models
// take theirs from the daughter-card matrix, sub-unit 1.
TEST(Selection, PlainKoraSizesComeFromTheLastSubUnit) {
    module_list();
    struct Case {
        const char* module;
        const char* model;
        int maxY, maxX, maxDc;
        const char* kora;
    };
    // First case: 66 columns over 3 cards gives 22 per card, and rows come from the last sub-unit
    // (4). The bus model's 92 columns over 2 cards gives 46 and the DUAL BUS text.
    const Case cases[] = {
        {R"("model": "KM-247-2", "daughter_cards": 3, "subunits": [{"rows": 8, "columns": 66}, {"rows": 4, "columns": 66}])",
         "KM-247-2-x8", 4, 22, 3, "KORA configuration: 66x4   3 DCs 22x4 each\n"},
        {R"("model": "KM-247-2-x8", "daughter_cards": 3)", "KM-247-2-x8", 8, 22, 3,
         "KORA configuration: 66x8   3 DCs 22x8 each\n"},
        {R"("model": "KM-398-1-M-x8", "daughter_cards": 2)", "KM-398-1-M-x8", 8, 46, 2,
         "KORA DUAL BUS configuration: 92x8   2 DCs 46x8 each\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        ASSERT_EQ(qvbench::load_text(std::string(R"({"modules": [{"resource": "PXI1::4::INSTR", )") +
                                     c.module + "}]}"),
                  "");
        int h = 0;
        ASSERT_EQ(qvsw_init("PXI1::4::INSTR", 1, 1, &h), 0);
        // lookup_module must find the model before read_module_sizes runs.
        ASSERT_NE(lookup_module(c.model), 0);
        std::string subunits, kora;
        EXPECT_EQ(read_module_sizes(h, &subunits, &kora), 0);
        EXPECT_EQ(MAX_Y, c.maxY);
        EXPECT_EQ(MAX_X, c.maxX);
        EXPECT_EQ(MAX_DC, c.maxDc);
        EXPECT_EQ(kora, c.kora);
        qvsw_close(h);
    }
    // The demo bench is put back for later tests.
    qvbench::load("demo");
}

} // namespace
