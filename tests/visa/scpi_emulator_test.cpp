// The bench instruments read SCPI as the instruments do: short and long headers in any case,
// ';' and ':' rules, optional nodes, an error queue for what they do not understand, and their
// own reading formats.
#include "scpibench/scpi_dmm.h"
#include <ostream>

#include <gtest/gtest.h>

using qvscpi::Model;
using qvscpi::ScpiDmm;

struct Exchange {
    const char* message;
    const char* reply;
};

void run(ScpiDmm& dmm, std::initializer_list<Exchange> script) {
    for (const auto& e : script)
        EXPECT_EQ(dmm.execute(e.message), e.reply) << e.message;
}

TEST(ScpiEmulator, HeadersPathsAndTheErrorQueue) {
    double ohms = 12.5;
    ScpiDmm dmm(Model::HP34401A, [&] { return ohms; });
    run(dmm, {
                 {"*idn?", "HEWLETT-PACKARD,34401A,0,11-5-2"},
                 {":CONF:FRES 200.000000,MAX", ""},
                 {":INIT;:FETC?", "+1.25000000E+01"},
                 {"configure:fresistance def,def;:read?", "+1.25000000E+01"},
                 {"MEASure:FRESistance? 100", "+1.25000000E+01"},
                 {"SENS:FRES:NPLC 1;RANG 1000;RANG?", "+1.000000E+03"}, // ';' keeps the path
                 {"FRES:NPLC?", "+1.000000E+00"},                       // [SENSe:] is optional
                 {"SYST:ERR?", "+0,\"No error\""},
                 {"FOO:BAR", ""},
                 {":CONF:FRES 200,MAX;NPLC 1", ""}, // NPLC is no CONFigure node
                 {"CONF:FRES 1e12", ""},
                 {"READ?;*opc?", "+1.25000000E+01;1"},
                 {"syst:err?", "-113,\"Undefined header\""},
                 {"SYSTEM:ERROR?", "-113,\"Undefined header\""},
                 {"SYST:ERR?", "-222,\"Data out of range\""},
                 {"SYST:ERR?", "+0,\"No error\""},
                 {"*CLS;BOGUS;*CLS;SYST:ERR?", "+0,\"No error\""},
             });
}

TEST(ScpiEmulator, RangesOverloadAndFormatsPerModel) {
    double ohms = 1e99;
    ScpiDmm hp(Model::HP34401A, [&] { return ohms; });
    ScpiDmm hp10(Model::HP34410A, [&] { return ohms; });
    ScpiDmm ke(Model::KE2015, [&] { return ohms; });
    EXPECT_EQ(hp.execute("MEAS:FRES? 200,MAX"), "+9.90000000E+37"); // open
    EXPECT_EQ(ke.execute("MEAS:FRES?"), "+9.9E37");
    ohms = 1150; // within the 1 kOhm range's 20 % over range
    EXPECT_EQ(hp.execute("MEAS:FRES? 200,MAX"), "+1.15000000E+03");
    ohms = 1300;
    EXPECT_EQ(hp.execute("MEAS:FRES? 200,MAX"), "+9.90000000E+37");
    EXPECT_EQ(hp.execute("MEAS:FRES? DEF,DEF"), "+1.30000000E+03"); // auto range finds it
    EXPECT_EQ(hp10.execute("MEAS:FRES?"), "+1.300000000000000E+03");
    EXPECT_EQ(ke.execute(":SENS:FUNC 'FRES';:SENS:FRES:RANG:AUTO ON;:READ?"), "+1.30000000E+03");
    // the integration time follows the resolution: MAX is the fastest, DEF ten cycles
    hp.execute("CONF:FRES 200,MAX;:READ?");
    const double fast = hp.busy_seconds();
    hp.execute("CONF:FRES 200,DEF;:READ?");
    EXPECT_GT(hp.busy_seconds(), 100 * fast);
    EXPECT_DOUBLE_EQ(hp.busy_seconds(), 10 / 50.0);
}

// What the real instruments refuse, the bench instruments refuse with the same error: a program
// that sends it finds out from the error queue.
TEST(ScpiEmulator, RefusesWhatTheInstrumentRefuses) {
    struct Case {
        Model model;
        const char* command;
        const char* error;
    };
    const Case cases[] = {
        {Model::HP34401A, ":CONF:FRES AUTO,DEF", "-224,\"Illegal parameter value\""}, // AUTO is 34410A on
        {Model::HP34401A, "MEAS:FRES? AUTO", "-224,\"Illegal parameter value\""},
        {Model::HP34410A, ":CONF:FRES AUTO,DEF", "+0,\"No error\""},
        {Model::HP34401A, ":CONF:FRES DEF,DEF", "+0,\"No error\""},
        {Model::KE2015, ":CONF:FRES 200", "-108,\"Parameter not allowed\""}, // CONF takes none
        {Model::KE2000, ":SENS:FRES:NPLC 50", "-222,\"Data out of range\""}, // 10 at most
        {Model::HP34401A, ":SENS:FRES:NPLC 50", "+0,\"No error\""},
        {Model::KE2015, ":CONF:FRES", "+0,\"No error\""},
    };
    for (const auto& c : cases) {
        ScpiDmm dmm(c.model, [] { return 100.0; });
        dmm.execute(c.command);
        EXPECT_EQ(dmm.execute("SYST:ERR?"), c.error) << c.command;
    }
}

struct Successor {
    Model model;
    const char* name;
    const char* reading; // of 12.5 ohm
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const Successor& c, std::ostream* os) {
    *os << c.name;
}

class Successors : public ::testing::TestWithParam<Successor> {};

TEST_P(Successors, TakeWhatThe34401AKindSendsAndNameThemselves) {
    const Successor& s = GetParam();
    ScpiDmm dmm(s.model, [] { return 12.5; });
    const std::string idn = dmm.execute("*IDN?");
    EXPECT_EQ(idn.rfind("Keysight Technologies,", 0), 0u) << idn;
    EXPECT_NE(idn.find(std::string(",") + s.name + ","), std::string::npos) << idn;
    run(dmm, {
                 {"*CLS", ""},
                 {":CONF:FRES 200.000000,MAX", ""},
                 {":INIT;:FETC?", s.reading},
                 {":CONF:FRES AUTO,DEF", ""}, // the 34401A's successors take AUTO as a range
                 {":INIT;:FETC?", s.reading},
                 {"SYST:ERR?", "+0,\"No error\""},
             });
    Model named = Model::HP34401A;
    ASSERT_TRUE(qvscpi::model_from_name(s.name, &named));
    EXPECT_EQ(named, s.model);
}

INSTANTIATE_TEST_SUITE_P(Models, Successors,
                         ::testing::Values(Successor{Model::KS34460A, "34460A", "+1.25000000E+01"},
                                           Successor{Model::KS34461A, "34461A", "+1.25000000E+01"},
                                           Successor{Model::KS34465A, "34465A", "+1.250000000000000E+01"},
                                           Successor{Model::KS34470A, "34470A", "+1.250000000000000E+01"}),
                         [](const auto& info) { return std::string("Model") + info.param.name; });
