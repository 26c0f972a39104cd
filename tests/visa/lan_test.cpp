// The message links of the LAN instruments, VXI-11 and HiSLIP, against the bench's servers: a
// reply ends by its END mark, a short read leaves the rest for the next, a device clear drops a
// reply nobody read, and a device the server does not have is refused at open.
#include "visa_fixture.h"

class MessageLinks : public VisaBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(MessageLinks, RepliesEndByTheirEndMark) {
    ViSession vi = open(GetParam());
    ViStatus status = 0;
    const std::string idn = query(vi, "*IDN?\n", &status);
    EXPECT_EQ(status, VI_SUCCESS); // END, not the termination character, ended it
    EXPECT_NE(idn.find(std::string(GetParam()) == kVxiDmm ? ",34401A," : ",34410A,"), std::string::npos)
        << idn;
    // two queries in one message: two replies, one per read
    EXPECT_EQ(query(vi, "*OPC?\n*OPC?\n", &status), "1\n");
    unsigned char rest[16] = {};
    ViUInt32 n = 0;
    EXPECT_EQ(viRead(vi, rest, sizeof rest, &n), VI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), n), "1\n");
    // a read shorter than the reply ends by its count; the rest follows
    EXPECT_EQ(query(vi, "*IDN?\n", &status, 5), idn.substr(0, 5));
    EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(viRead(vi, rest, sizeof rest, &n), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), n), idn.substr(5, sizeof rest));
    // a device clear drops what is left
    EXPECT_EQ(viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF), VI_SUCCESS);
    EXPECT_EQ(query(vi, "*OPC?\n"), "1\n");
    // a query without its own line end: END marks the message end
    EXPECT_EQ(query(vi, "*OPC?"), "1\n");
    viClose(vi);
}

TEST_P(MessageLinks, ReplyOfAQueryThatTimedOutIsNotTakenForTheNext) {
    ViSession vi = open(GetParam(), 200);
    qvscpi::set_fault(GetParam(), qvscpi::Fault::LateAnswer, 300);
    ViStatus status = 0;
    query(vi, "MEAS:FRES? 100\n", &status);
    EXPECT_EQ(status, VI_ERROR_TMO);
    qvscpi::set_fault(GetParam(), qvscpi::Fault::None);
    usleep(300 * 1000); // the late reply has come by now
    viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
    EXPECT_EQ(query(vi, "*OPC?\n", &status), "1\n");
    viClose(vi);
}

TEST_P(MessageLinks, DeviceTheServerDoesNotHaveIsRefused) {
    std::string live(256, '\0');
    ASSERT_EQ(qvscpi_bench_resource(GetParam(), live.data(), 256), 1);
    live.resize(live.find('\0'));
    // the same server under another device name
    const std::string other = std::string(GetParam()) == kVxiDmm ? "inst9" : "hislip9";
    const auto at = live.find("::", live.find("::") + 2) + 2;
    const std::string wrong = live.substr(0, at) + other + live.substr(live.find(','));
    ViSession vi = VI_NULL;
    ViStatus status = viOpen(rm, wrong.c_str(), 0, 500, &vi);
    EXPECT_EQ(status, VI_ERROR_RSRC_NFOUND) << wrong << ": " << describe(status);
    EXPECT_NE(describe(status).find(other), std::string::npos) << describe(status);
}

INSTANTIATE_TEST_SUITE_P(Links, MessageLinks, ::testing::Values(kVxiDmm, kHislipDmm), [](const auto& info) {
    return std::string(info.param) == kVxiDmm ? "Vxi11" : "Hislip";
});
