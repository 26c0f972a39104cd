// Bench files: the demo, and every kind of bad input refused with the place it lies at.
#include <string>

#include "bench_fixture.h"

namespace {

// Builds a bench of n modules of one model at resources PXI1::0::INSTR up to PXI1::(n-1)::INSTR.
// modules(2) gives two entries on ::0:: and ::1::. Because the resources differ, only the module
// count can be refused.
std::string modules(int n, const std::string& model = "KM-241-1") {
    std::string list;
    for (int i = 0; i < n; ++i)
        list += (i ? "," : "") + std::string(R"({"resource": "PXI1::)") + std::to_string(i) +
                R"(::INSTR", "model": ")" + model + "\"}";
    return R"({"modules": [)" + list + "]}";
}

TEST(BenchFile, DemoHoldsTheSixModulesAndKeepsTheDmmList) {
    ASSERT_EQ(qvbench::load("demo"), "");
    EXPECT_EQ(qvbench::module_count(), 6);
    EXPECT_EQ(qvbench::module_resource(0), "PXI0::10::INSTR");
    EXPECT_TRUE(qvbench::dmms().is_array());
    // load_text replaces the whole chassis: an empty module list is accepted, and the dmms list is
    // handed back as given.
    ASSERT_EQ(qvbench::load_text(R"({"modules": [], "dmms": [{"kind": "tvx880", "number": 0}]})"), "");
    EXPECT_EQ(qvbench::dmms()[0]["kind"], "tvx880");
}

// Each case must be refused with a message that contains the expected text, and the refusal must
// leave no chassis loaded.
TEST(BenchFile, BadInputNamesItsPlace) {
    const std::string kora = R"({"resource": "PXI1::9::INSTR", "model": "KM-247-2-x8"})";
    struct Case {
        std::string json, error;
    };
    // The deep nesting case must be caught by a depth limit before parsing, so 100000 brackets
    // never reach a recursive parse. The two isolation bounds are 64 and 47.5 ohm, each plus or
    // minus 1 %: 63.36..64.64 and 47.025..47.975. In the columns case the KM-247-2-x8 has 2
    // daughter cards, and 67 columns do not split evenly between them.
    const std::vector<Case> cases = {
        {"{\"modules\": [", "malformed JSON"},
        {R"({"modules": [5e999]})", "malformed JSON"}, // a number no double holds
        {"[]", "bench: must be an object"},
        // nested without end: refused before it is parsed or copied
        {R"({"modules": [], "dmms": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "bench: nested more than 64 levels deep at byte 88"},
        {R"({"modules": [], "dmms": [{"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::70000::SOCKET"}]})",
         "dmms[0].resource: the port \"70000\" is not a number from 1 to 65535"},
        {R"({"modules": [], "dmms": [{"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::0::SOCKET"}]})",
         "dmms[0].resource: the port \"0\" is not a number from 1 to 65535"},
        {R"({"modules": [], "dmms": [{"family": "tvx"}, {"emulator": "3458A", "resource": "ASRL1::INSTR"}]})",
         "dmms[1].emulator: not 34401A, 34410A, 34460A, 34461A, 34465A, 34470A, 2000, 2010 or 2015"},
        {R"({"modules": [], "dmms": [7]})", "dmms[0]: must be an object"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-999"}]})",
         "modules[0].model: unknown model \"KM-999\""},
        {R"({"modules": [{"model": "KM-241-1"}]})", "modules[0]: \"resource\" is missing"},
        {R"({"modules": [)" + std::string(R"({"resource": "PXI1::1::INSTR", "model": "KM-241-1"},)") +
             R"({"resource": "PXI1::2::INSTR", "model": "KM-101-1"},)" +
             R"({"resource": "PXI1::3::INSTR", "model": "KM-247-2-x8", "faults": [{"kind": "open", "subunit": 1, "row": 17, "column": 3}]}]})",
         "modules[2].faults[0].row: 17 is outside 1..8"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1"}, {"resource": "PXI1::1::INSTR", "model": "KM-241-1"}]})",
         "modules[1].resource: \"PXI1::1::INSTR\" is already used by modules[0]"},
        {modules(51), "modules: 51 modules given, a chassis holds at most 50"},
        {R"({"modules": [{"resource": ")" + std::string(64, 'P') + R"(", "model": "KM-241-1"}]})",
         "modules[0].resource: must be 1 to 63 characters long"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "serial": "12,3"}]})",
         "modules[0].serial: must not hold control characters or commas"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "colour": 1}]})",
         "modules[0]: unknown key \"colour\""},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "daughter_cards": 2}]})",
         "modules[0].daughter_cards: KM-241-1 is no KORA module"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-2-x8", "daughter_cards": 0}]})",
         "modules[0].daughter_cards: 0 is outside 1..32"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-1-x8", "isolation_ohms": 62}]})",
         "modules[0].isolation_ohms: 62 is outside the adapter's tolerance 63.36..64.64"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-398-1-M-x8", "isolation_ohms": [64, 48]}]})",
         "modules[0].isolation_ohms[1]: 48 is outside the adapter's tolerance 47.025..47.975"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-1-x8", "isolation_ohms": [64, 64]}]})",
         "modules[0].isolation_ohms: give a number or a list of 1 to 1 numbers, one per bus"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-1-x8", "isolation_ohms": "64"}]})",
         "modules[0].isolation_ohms: must be a number"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "isolation_ohms": 64}]})",
         "modules[0].isolation_ohms: KM-241-1 is no KORA module"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "faults": [{"kind": "stuck", "subunit": 1, "channel": 1}]}]})",
         "modules[0].faults[0].kind: \"stuck\" is not \"welded\", \"open\" or \"high\""},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "faults": [{"kind": "high", "subunit": 1, "channel": 1}]}]})",
         "modules[0].faults[0]: a high fault needs \"ohms\""},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "faults": [{"kind": "high", "ohms": -2, "subunit": 1, "channel": 1}]}]})",
         "modules[0].faults[0].ohms: -2 is not a resistance above 0 and up to 1e9"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "faults": [{"kind": "open", "subunit": 1, "channel": 17}]}]})",
         "modules[0].faults[0].channel: 17 is outside 1..16"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "faults": [{"kind": "open", "subunit": 1, "row": 1, "column": 1}]}]})",
         "modules[0].faults[0].subunit: sub-unit 1 is no matrix; name a channel"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-241-1", "faults": [{"kind": "open", "daughter_card": 1, "row": 1}]}]})",
         "modules[0].faults[0].daughter_card: KM-241-1 has no isolation relays"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-2-x8", "faults": [{"kind": "open", "daughter_card": 3, "row": 1}]}]})",
         "modules[0].faults[0].daughter_card: 3 is outside 1..2"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-2-x8", "subunits": [{"rows": 8, "columns": 67}]}]})",
         "modules[0].subunits[0].columns: 67 is not a multiple of the 2 daughter cards"},
        {R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-101-1", "subunits": [{}, {}]}]})",
         "modules[0].subunits: KM-101-1 has 1 sub-unit(s), 2 given"},
        {R"({"modules": [], "dmms": {}})", "dmms: must be a list"},
    };
    // Cases run one after another on the same global bench, and each load_text starts afresh, so
    // an earlier refusal cannot affect a later one.
    for (const auto& c : cases) {
        std::string error = qvbench::load_text(c.json);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.error << "\n got: " << error;
        EXPECT_FALSE(qvbench::loaded());
    }
    // Fifty is the exact limit: modules(51) is refused above, and this call accepts the same list
    // with one module fewer.
    ASSERT_EQ(qvbench::load_text(modules(50)), "") << "fifty modules fit";
}

// A bench that failed to load makes qvsw_init fail with QVSW_ERR_BENCH, and the bench's own
// message is readable through qvsw_error_message for handle 0.
TEST(BenchFile, ABadBenchIsReportedThroughTheDriver) {
    qvbench::load_text(R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-999"}]})");
    int h = -1;
    int status = qvsw_init("PXI1::1::INSTR", 1, 1, &h);
    EXPECT_EQ(status, QVSW_ERR_BENCH);
    // h starts at -1, so this checks that the failed init still wrote 0.
    EXPECT_EQ(h, 0);
    char text[QVSW_MESSAGE_LEN];
    qvsw_error_message(0, status, text);
    EXPECT_NE(std::string(text).find("modules[0].model: unknown model"), std::string::npos) << text;
    // A file that cannot be opened is reported by its path alone.
    EXPECT_EQ(qvbench::load("/nonexistent/bench.json"), "/nonexistent/bench.json: cannot be read");
    ASSERT_EQ(qvbench::load("demo"), "");
}

// Users copy the model as the module reports it; the rows of sub-unit 1 pick among the models
// that report the same text.
TEST(BenchFile, ModelAsTheModuleReportsIt) {
    // rows is the row count of sub-unit 1 read back through the driver once the load is accepted;
    // it is 0 where the load must fail.
    struct Case {
        const char* module;
        const char* error; // "" = accepted
        int rows;
    };
    // "KM-247-2" alone fits both KM-247-2-x4 and KM-247-2-x8. Rows 8 or 4 in sub-unit 1 pick one
    // of them. 16 rows fit neither, so only the catalogue code is offered. With 3 daughter cards,
    // 66 columns split into 22 per card.
    const Case cases[] = {
        {R"("model": "KM-247-2", "daughter_cards": 3, "subunits": [{"rows": 8, "columns": 66}])", "", 8},
        {R"("model": "KM-247-2", "subunits": [{"rows": 4, "columns": 88}])", "", 4},
        {R"("model": "KM-957-1", "subunits": [{"rows": 4}])", "", 4},
        {R"("model": "KM-101-1")", "", 1},
        {R"("model": "KM-247-2")",
         "modules[0].model: \"KM-247-2\" is reported by KM-247-2-x4, KM-247-2-x8; give the catalogue code or "
         "the rows of sub-unit 1",
         0},
        {R"("model": "KM-247-2", "subunits": [{"rows": 16, "columns": 22}])",
         "modules[0].model: \"KM-247-2\" is reported by KM-247-2-x4, KM-247-2-x8; give the catalogue code",
         0},
        {R"("model": "KM-345-1")", "", 4}, // the A version reports itself without its A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string error = qvbench::load_text(
            std::string(R"({"modules": [{"resource": "PXI1::1::INSTR", )") + c.module + "}]}");
        // A non-empty expected error means this load must fail, and the driver is not opened.
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(error, "");
        int h = 0, type = 0, rows = 0, columns = 0;
        ASSERT_EQ(qvsw_init("PXI1::1::INSTR", 1, 1, &h), 0);
        qvsw_getSubInfo(h, 1, 1, &type, &rows, &columns);
        EXPECT_EQ(rows, c.rows);
        // Closing the handle before the next case reloads the bench keeps sessions from piling up
        // across cases.
        qvsw_close(h);
    }
    // Puts the demo bench back for the tests that follow.
    qvbench::load("demo");
}

// 21 daughter cards of 22 columns each give the 462 columns, and 17 rows are accepted as given;
// the driver must report all three sizes unchanged.
TEST(BenchFile, ExplicitSizesMayExceedWhatTheProgramHolds) {
    ASSERT_EQ(
        qvbench::load_text(
            R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-247-1-x8", "daughter_cards": 21, "subunits": [{"rows": 17, "columns": 462}]}]})"),
        "");
    int h = 0, type = 0, rows = 0, columns = 0, dcs = 0;
    ASSERT_EQ(qvsw_init("PXI1::1::INSTR", 1, 1, &h), 0);
    qvsw_getSubInfo(h, 1, 1, &type, &rows, &columns);
    qvsw_getSubAttribute(h, 1, 1, QVSW_ATTR_DAUGHTER_CARDS, &dcs);
    EXPECT_EQ(rows, 17);
    EXPECT_EQ(columns, 462);
    EXPECT_EQ(dcs, 21);
    qvbench::load("demo");
}

} // namespace

namespace {

// With a session open and channel 3 closed, load_from_environment must succeed and leave the
// handle working with the channel still closed.
TEST(BenchFile, MakingSureOfTheChassisKeepsSessionsAndRelays) {
    ASSERT_EQ(qvbench::load_text(one_module("KM-241-2")), "");
    int h = 0;
    ASSERT_EQ(qvsw_init("PXI1::5::INSTR", 1, 1, &h), 0);
    ASSERT_EQ(qvsw_setChannelState(h, 1, 3, 1), 0);
    EXPECT_EQ(qvbench::load_from_environment(), "");
    int state = 0;
    EXPECT_EQ(qvsw_getChannelState(h, 1, 3, &state), 0);
    EXPECT_EQ(state, 1);
    qvbench::load("demo");
}

} // namespace
