// Each built-in transport against the bench's instruments: replies end at their line feed, and
// every fault ends in its status within the time-out, after which the link goes on working.
#include <chrono>
#include <ostream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "visa_fixture.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loopback port nobody listens on.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

} // namespace

TEST_F(VisaBench, EachLinkCarriesQueriesAndSettings) {
    for (const char* resource : {kTcpDmm, kSerialDmm}) {
        SCOPED_TRACE(resource);
        ViSession vi = open(resource);
        if (std::string(resource) == kSerialDmm) {
            ASSERT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_BAUD, 115200), VI_SUCCESS);
            // some pseudo-terminals refuse parity and flow settings; refused or taken, the line works
            for (auto [attribute, value] : {std::pair{VI_ATTR_ASRL_PARITY, VI_ASRL_PAR_EVEN},
                                            std::pair{VI_ATTR_ASRL_STOP_BITS, VI_ASRL_STOP_TWO},
                                            std::pair{VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_XON_XOFF}}) {
                ViStatus s = viSetAttribute(vi, attribute, value);
                EXPECT_TRUE(s == VI_SUCCESS || s == VI_ERROR_NSUP_ATTR_STATE) << s;
            }
            EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_PARITY, 9), VI_ERROR_NSUP_ATTR_STATE);
            EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_BAUD, 12345), VI_ERROR_NSUP_ATTR_STATE);
            ViUInt32 baud = 0;
            EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
            EXPECT_EQ(baud, 115200u); // a refused rate leaves the line as it was
        } else {
            EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_BAUD, 9600), VI_ERROR_NSUP_ATTR);
        }
        ViStatus status = 0;
        // "*IDN?" without a line end: the line end stands for END on a line link
        EXPECT_EQ(query(vi, "*IDN?", &status),
                  std::string(resource) == kTcpDmm
                      ? "HEWLETT-PACKARD,34401A,0,11-5-2\n"
                      : "KEITHLEY INSTRUMENTS INC.,MODEL 2015,1234567,B13 /A02\n");
        EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
        // two replies in one arrival are handed out one per read
        std::string both = query(vi, "*OPC?\n*OPC?\n", &status);
        EXPECT_EQ(both, "1\n");
        unsigned char rest[8] = {};
        ViUInt32 n = 0;
        EXPECT_EQ(viRead(vi, rest, sizeof rest, &n), VI_SUCCESS_TERM_CHAR);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), n), "1\n");
        // a read of fewer bytes than the reply ends by its count; the rest follows
        EXPECT_EQ(query(vi, "*IDN?\n", &status, 5), std::string(resource) == kTcpDmm ? "HEWLE" : "KEITH");
        EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
        EXPECT_EQ(viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF), VI_SUCCESS);
        EXPECT_EQ(query(vi, "*OPC?\n"), "1\n");
        viClose(vi);
    }
}

TEST_F(VisaBench, SerialLineIsBusyWhileOpen) {
    ViSession first = open(kSerialDmm);
    ViSession second = VI_NULL;
    ViStatus status = viOpen(rm, kSerialDmm, 0, 0, &second);
    EXPECT_EQ(status, VI_ERROR_RSRC_BUSY);
    EXPECT_NE(describe(status).find("in use by another program"), std::string::npos);
    viClose(first);
    EXPECT_EQ(viOpen(rm, kSerialDmm, 0, 0, &second), VI_SUCCESS);
}

struct FaultCase {
    const char* name;
    const char* resource;
    qvscpi::Fault fault;
    int ms;
    ViStatus status;   // of the read
    std::string reply; // what the read brought ("" = anything)
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class Faults : public VisaBench, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, EndInTheirStatusWithinTheTimeOut) {
    const FaultCase& c = GetParam();
    ViSession vi = open(c.resource, 300);
    qvscpi::set_fault(c.resource, c.fault, c.ms);
    const auto start = std::chrono::steady_clock::now();
    ViStatus status = 0;
    std::string reply = query(vi, "FUNC \"FRES\";:FRES:RANG 100;:READ?\n", &status); // over range: no path
    const double took = seconds_since(start);
    EXPECT_EQ(status, c.status) << describe(status);
    if (!c.reply.empty()) {
        EXPECT_EQ(reply, c.reply);
    }
    EXPECT_LT(took, 0.3 + 1.0);
    if (status == VI_ERROR_TMO) {
        EXPECT_NE(describe(status).find("did not finish within 300 ms"), std::string::npos)
            << describe(status);
    }
    // the fault gone, the link (or a new one) works again
    qvscpi::set_fault(c.resource, qvscpi::Fault::None);
    if (status == VI_ERROR_CONN_LOST) {
        viClose(vi);
        vi = open(c.resource, 300);
    }
    if (c.fault == qvscpi::Fault::LateAnswer) usleep(static_cast<useconds_t>(c.ms) * 1000); // let it come
    viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
    if (c.fault == qvscpi::Fault::Flood) {
        // the rest of a megabyte is still on its way; dropping it takes a few rounds
        unsigned char scratch[4096];
        ViUInt32 n = 0;
        while (viRead(vi, scratch, sizeof scratch, &n) == VI_SUCCESS_MAX_CNT) {
        }
    }
    EXPECT_EQ(query(vi, "*OPC?\n", &status), "1\n");
    viClose(vi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    ::testing::Values(
        FaultCase{"NoAnswer", kTcpDmm, qvscpi::Fault::NoAnswer, 0, VI_ERROR_TMO, ""},
        FaultCase{"LateAnswer", kTcpDmm, qvscpi::Fault::LateAnswer, 600, VI_ERROR_TMO, ""},
        FaultCase{"Cut", kTcpDmm, qvscpi::Fault::Cut, 0, VI_ERROR_CONN_LOST, ""},
        FaultCase{"Garbage", kTcpDmm, qvscpi::Fault::Garbage, 0, VI_SUCCESS_TERM_CHAR, "#?!garbage\n"},
        FaultCase{"Split", kTcpDmm, qvscpi::Fault::Split, 50, VI_SUCCESS_TERM_CHAR, "+9.90000000E+37\n"},
        FaultCase{"Nul", kTcpDmm, qvscpi::Fault::Nul, 0, VI_SUCCESS_TERM_CHAR,
                  std::string("+1.00\0\0\0E+02\n", 13)},
        FaultCase{"Flood", kTcpDmm, qvscpi::Fault::Flood, 0, VI_SUCCESS_MAX_CNT, std::string(256, '1')},
        FaultCase{"SerialNoAnswer", kSerialDmm, qvscpi::Fault::NoAnswer, 0, VI_ERROR_TMO, ""},
        FaultCase{"SerialCutGoesQuiet", kSerialDmm, qvscpi::Fault::Cut, 0, VI_ERROR_TMO, ""},
        FaultCase{"SerialSplit", kSerialDmm, qvscpi::Fault::Split, 30, VI_SUCCESS_TERM_CHAR, "+9.9E37\n"},
        // message links: the reply ends by END (VXI-11) or DataEND (HiSLIP)
        FaultCase{"Vxi11NoAnswer", kVxiDmm, qvscpi::Fault::NoAnswer, 0, VI_ERROR_TMO, ""},
        FaultCase{"Vxi11LateAnswer", kVxiDmm, qvscpi::Fault::LateAnswer, 600, VI_ERROR_TMO, ""},
        FaultCase{"Vxi11LinkLost", kVxiDmm, qvscpi::Fault::Cut, 0, VI_ERROR_CONN_LOST, ""},
        FaultCase{"Vxi11RpcError", kVxiDmm, qvscpi::Fault::ProtocolError, 0, VI_ERROR_IO, ""},
        FaultCase{"Vxi11SplitIntoManyReads", kVxiDmm, qvscpi::Fault::Split, 10, VI_SUCCESS,
                  "+9.90000000E+37\n"},
        FaultCase{"Vxi11Flood", kVxiDmm, qvscpi::Fault::Flood, 0, VI_SUCCESS_MAX_CNT, std::string(256, '1')},
        FaultCase{"HislipNoAnswer", kHislipDmm, qvscpi::Fault::NoAnswer, 0, VI_ERROR_TMO, ""},
        FaultCase{"HislipLateAnswer", kHislipDmm, qvscpi::Fault::LateAnswer, 600, VI_ERROR_TMO, ""},
        FaultCase{"HislipLinkLost", kHislipDmm, qvscpi::Fault::Cut, 0, VI_ERROR_CONN_LOST, ""},
        FaultCase{"HislipErrorMessage", kHislipDmm, qvscpi::Fault::ProtocolError, 0, VI_ERROR_IO, ""},
        FaultCase{"HislipSplitIntoManyMessages", kHislipDmm, qvscpi::Fault::Split, 10, VI_SUCCESS,
                  "+9.90000000E+37\n"},
        FaultCase{"HislipFlood", kHislipDmm, qvscpi::Fault::Flood, 0, VI_SUCCESS_MAX_CNT,
                  std::string(256, '1')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisaBench, PortWithoutListenerIsNotFound) {
    const std::string resource = "TCPIP0::127.0.0.1::" + std::to_string(closed_port()) + "::SOCKET";
    ViSession vi = VI_NULL;
    ViStatus status = viOpen(rm, resource.c_str(), 0, 500, &vi);
    EXPECT_EQ(status, VI_ERROR_RSRC_NFOUND);
    EXPECT_NE(describe(status).find("Connection refused"), std::string::npos) << describe(status);
}

TEST_F(VisaBench, UnknownHostOrNoInstrumentEndsWithinTheOpenTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    for (const char* resource : {"TCPIP0::qvrlx-no-such-host.invalid::5025::SOCKET",
                                 "TCPIP0::127.0.0.1::inst7::INSTR", "TCPIP0::127.0.0.1::hislip7::INSTR"}) {
        ViSession vi = VI_NULL;
        EXPECT_LT(viOpen(rm, resource, 0, 300, &vi), 0) << resource;
        EXPECT_EQ(vi, VI_NULL);
    }
    EXPECT_LT(seconds_since(start), 5.0);
}
