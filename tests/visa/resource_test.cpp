// Resource names: what the built-in layer opens, and the clear refusal of malformed ones.
#include <dlfcn.h>
#include <ostream>

#include "test_name.h"
#include "visa_fixture.h"

// One refused resource name, the status viOpen must return for it, and a piece of text its
// description must contain.
struct BadResource {
    const char* resource;
    ViStatus status;
    const char* why; // part of the description
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const BadResource& c, std::ostream* os) {
    *os << '"' << c.resource << '"';
}

class Resources : public VisaBench, public ::testing::WithParamInterface<BadResource> {};

// vi starts at a nonzero value, so the test sees viOpen reset it to VI_NULL on failure.
TEST_P(Resources, AreRefusedNamingWhatIsWrong) {
    const BadResource& c = GetParam();
    ViSession vi = 12345;
    ViStatus status = viOpen(rm, c.resource, 0, 300, &vi);
    EXPECT_EQ(status, c.status) << c.resource;
    EXPECT_EQ(vi, VI_NULL);
    const std::string text = describe(status);
    // The description of the status names what is wrong with the resource.
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
}

// The first ten cases are malformed and give VI_ERROR_INV_RSRC_NAME. The last three are well
// formed but name nothing usable, and give VI_ERROR_RSRC_NFOUND.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resources,
    ::testing::Values(
        BadResource{"", VI_ERROR_INV_RSRC_NAME, "the resource name is empty"},
        BadResource{"FOO::1::INSTR", VI_ERROR_INV_RSRC_NAME, "\"FOO\" is not TCPIP, ASRL, USB or GPIB"},
        BadResource{"TCPIP::10.0.0.1::50x25::SOCKET", VI_ERROR_INV_RSRC_NAME,
                    "the port \"50x25\" is not a number"},
        BadResource{"TCPIP::10.0.0.1::70000::SOCKET", VI_ERROR_INV_RSRC_NAME, "1..65535"},
        BadResource{"TCPIP::::5025::SOCKET", VI_ERROR_INV_RSRC_NAME, "an empty part"},
        BadResource{"TCPIPx::10.0.0.1::INSTR", VI_ERROR_INV_RSRC_NAME, "the board number \"X\""},
        BadResource{"ASRLfoo::INSTR", VI_ERROR_INV_RSRC_NAME, "neither a number 1..256 nor a device path"},
        BadResource{"GPIB0::31::INSTR", VI_ERROR_INV_RSRC_NAME, "the address \"31\" is not a number 0..30"},
        BadResource{"USB0::0xZZ::0x0607::MY1::INSTR", VI_ERROR_INV_RSRC_NAME, "the vendor id \"0xZZ\""},
        BadResource{"USB0::0x0957::0x0607::MY1", VI_ERROR_INV_RSRC_NAME, "USB::vendor::product::serial"},
        // well formed, but nothing there
        BadResource{"ASRL/dev/qvrlx-no-such-tty::INSTR", VI_ERROR_RSRC_NFOUND,
                    "cannot open /dev/qvrlx-no-such-tty"},
        BadResource{"ASRL/dev/null::INSTR", VI_ERROR_RSRC_NFOUND, "/dev/null is not a serial device"},
        BadResource{"USB0::0x0957::0x0607::MY1::INSTR", VI_ERROR_RSRC_NFOUND, "no usbtmc device 0957:0607"}),
    name_by([](const BadResource& c) { return c.resource; }));

TEST_F(VisaBench, OverlongResourceIsRefused) {
    ViSession vi = VI_NULL;
    // Three hundred host characters push the name past 255.
    const std::string name = "TCPIP::" + std::string(300, 'h') + "::5025::SOCKET";
    EXPECT_EQ(viOpen(rm, name.c_str(), 0, 0, &vi), VI_ERROR_INV_RSRC_NAME);
    // The description is fetched by status alone, so it reflects the last refusal.
    EXPECT_NE(describe(VI_ERROR_INV_RSRC_NAME).find("longer than 255"), std::string::npos);
}

TEST_F(VisaBench, GpibWithoutLinuxGpibSaysSo) {
    // Where libgpib loads, a GPIB open goes further than this check, so the test is skipped.
    if (void* lib = dlopen("libgpib.so.0", RTLD_NOW)) {
        dlclose(lib);
        GTEST_SKIP() << "linux-gpib is installed here";
    }
    ViSession vi = VI_NULL;
    ViStatus status = viOpen(rm, "GPIB0::22::INSTR", 0, 0, &vi);
    EXPECT_EQ(status, VI_ERROR_LIBRARY_NFOUND);
    EXPECT_NE(describe(status).find("GPIB needs linux-gpib"), std::string::npos) << describe(status);
}

TEST_F(VisaBench, ClosedOrUnknownSessionsAreRefused) {
    ViSession vi = open(kTcpDmm);
    // The first close succeeds; every later use of that session, a second close included, gets
    // VI_ERROR_INV_OBJECT.
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    unsigned char byte = 0;
    ViUInt32 n = 0;
    EXPECT_EQ(viRead(vi, &byte, 1, &n), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viWrite(vi, &byte, 1, &n), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
    // closing the resource manager closes what it opened
    ViSession other = open(kTcpDmm);
    // Closing the manager also invalidates the session it opened.
    viClose(rm);
    EXPECT_EQ(viSetAttribute(other, VI_ATTR_TMO_VALUE, 10), VI_ERROR_INV_OBJECT);
    // rm is opened again so the fixture again holds a live manager.
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
}

TEST_F(VisaBench, InstalledVisaLibraryIsUsedWhenNamed) {
    // The variable names the library. reset_backend drops the current backend, so the next call
    // loads the named one.
    setenv("QVRLX_VISA_LIBRARY", FAKE_VISA, 1);
    qvvisa::reset_backend();
    EXPECT_EQ(std::string(qvvisa::backend_name()), FAKE_VISA);
    ViSession fakeRm = 0, vi = 0;
    EXPECT_EQ(viOpenDefaultRM(&fakeRm), VI_SUCCESS);
    EXPECT_EQ(fakeRm, 777u);
    // The fake opens any name, so a GPIB resource succeeds without linux-gpib.
    EXPECT_EQ(viOpen(fakeRm, "GPIB0::5::INSTR", 0, 0, &vi), VI_SUCCESS); // no linux-gpib needed there
    // The fake's viRead echoes the opened resource name with a line feed.
    EXPECT_EQ(query(vi, "*IDN?"), "GPIB0::5::INSTR\n");
    // Status texts now come from the library's own viStatusDesc.
    EXPECT_EQ(describe(VI_ERROR_TMO), "fake VISA");
    // a library that cannot be loaded leaves the built-in transports
    setenv("QVRLX_VISA_LIBRARY", "/nonexistent/libvisa.so", 1);
    qvvisa::reset_backend();
    EXPECT_EQ(std::string(qvvisa::backend_name()), "built-in");
    // "builtin" selects the built-in transports again. rm is then reopened on that backend for the
    // rest of the test.
    setenv("QVRLX_VISA_LIBRARY", "builtin", 1);
    qvvisa::reset_backend();
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
}
