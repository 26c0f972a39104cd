// Instrument I/O by VISA resource name: the few VISA calls the DMM drivers make.
//
// When a VISA library is installed (or QVRLX_VISA_LIBRARY names one) the calls go to it, loaded
// at run time. Otherwise built-in transports serve the resource kinds users type:
//   TCPIP[board]::host::port::SOCKET          raw socket, lines ended by the termination character
//   TCPIP[board]::host[::name][::INSTR]       VXI-11 (liblxi)
//   ASRL<n>::INSTR, ASRL<device path>::INSTR  serial line (termios); ASRL1 is /dev/ttyS0
//   USB[board]::vid::pid::serial[::intf]::INSTR  the kernel's usbtmc driver (/dev/usbtmc*)
//   GPIB[board]::address[::secondary][::INSTR]   linux-gpib, loaded at run time when installed
// Every read ends by END, the termination character, the count or the time-out; a time-out or a
// lost connection is a status, never a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {

using ViStatus = std::int32_t;
using ViSession = std::uint32_t;
using ViObject = ViSession;
using ViAttr = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViUInt32 = std::uint32_t;
using ViUInt16 = std::uint16_t;
using ViAccessMode = std::uint32_t;

inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViSession VI_NULL = 0;
inline constexpr std::size_t VI_FIND_BUFLEN = 256; // longest resource name, with its terminator

// Completion codes (warnings are positive, errors negative).
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
inline constexpr ViStatus VI_WARN_NSUP_BUF = 0x3FFF0088;
inline constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000E);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012);
inline constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001D);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001E);
inline constexpr ViStatus VI_ERROR_INV_SETUP = static_cast<ViStatus>(0xBFFF003A);
inline constexpr ViStatus VI_ERROR_ALLOC = static_cast<ViStatus>(0xBFFF003C);
inline constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003E);
inline constexpr ViStatus VI_ERROR_ABORT = static_cast<ViStatus>(0xBFFF0071);
inline constexpr ViStatus VI_ERROR_RSRC_BUSY = static_cast<ViStatus>(0xBFFF0072);
inline constexpr ViStatus VI_ERROR_INV_MASK = static_cast<ViStatus>(0xBFFF0079);
inline constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = static_cast<ViStatus>(0xBFFF009E);
inline constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = static_cast<ViStatus>(0xBFFF0067);

// Attributes.
inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016;
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
inline constexpr ViAttr VI_ATTR_ASRL_BAUD = 0x3FFF0021;
inline constexpr ViAttr VI_ATTR_ASRL_DATA_BITS = 0x3FFF0022;
inline constexpr ViAttr VI_ATTR_ASRL_PARITY = 0x3FFF0023;
inline constexpr ViAttr VI_ATTR_ASRL_STOP_BITS = 0x3FFF0024;
inline constexpr ViAttr VI_ATTR_ASRL_FLOW_CNTRL = 0x3FFF0025;
inline constexpr ViAttr VI_ATTR_RD_BUF_OPER_MODE = 0x3FFF002A;
inline constexpr ViAttr VI_ATTR_WR_BUF_OPER_MODE = 0x3FFF002D;
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;
inline constexpr ViAttr VI_ATTR_ASRL_END_IN = 0x3FFF00B3;
inline constexpr ViAttr VI_ATTR_ASRL_END_OUT = 0x3FFF00B4;

inline constexpr ViAttrState VI_TMO_INFINITE = 0xFFFFFFFFu;
inline constexpr ViAttrState VI_FLUSH_ON_ACCESS = 1;
inline constexpr ViAttrState VI_FLUSH_WHEN_FULL = 2;
inline constexpr ViAttrState VI_ASRL_PAR_NONE = 0, VI_ASRL_PAR_ODD = 1, VI_ASRL_PAR_EVEN = 2,
                             VI_ASRL_PAR_MARK = 3, VI_ASRL_PAR_SPACE = 4;
inline constexpr ViAttrState VI_ASRL_STOP_ONE = 10, VI_ASRL_STOP_TWO = 20;
inline constexpr ViAttrState VI_ASRL_FLOW_NONE = 0, VI_ASRL_FLOW_XON_XOFF = 1, VI_ASRL_FLOW_RTS_CTS = 2;
inline constexpr ViAttrState VI_ASRL_END_NONE = 0, VI_ASRL_END_LAST_BIT = 1, VI_ASRL_END_TERMCHAR = 2;

// Buffer masks of viSetBuf and viFlush.
inline constexpr ViUInt16 VI_READ_BUF = 1, VI_WRITE_BUF = 2, VI_READ_BUF_DISCARD = 4,
                          VI_WRITE_BUF_DISCARD = 8, VI_IO_IN_BUF = 16, VI_IO_OUT_BUF = 32;

ViStatus viOpenDefaultRM(ViSession* rm);
ViStatus viOpen(ViSession rm, const char* resource, ViAccessMode mode, ViUInt32 openTimeout, ViSession* vi);
ViStatus viClose(ViObject vi);
ViStatus viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value);
ViStatus viGetAttribute(ViObject vi, ViAttr attribute, void* value);
ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
ViStatus viFlush(ViSession vi, ViUInt16 mask);
ViStatus viWrite(ViSession vi, const unsigned char* buffer, ViUInt32 count, ViUInt32* written);
ViStatus viRead(ViSession vi, unsigned char* buffer, ViUInt32 count, ViUInt32* read);
// The text of a status; `description` holds at least 256 bytes. For an error of the built-in
// transports it names what went wrong ("TCPIP::10.0.0.9::5025::SOCKET: connection refused").
ViStatus viStatusDesc(ViObject vi, ViStatus status, char* description);

} // extern "C"

namespace qvvisa {

// Which way the calls go: "built-in", or the path of the VISA library loaded.
__attribute__((visibility("default"))) const char* backend_name();
// Puts the choice back to "not decided" so the next viOpenDefaultRM looks again (tests).
__attribute__((visibility("default"))) void reset_backend();

// While a built-in read waits, `check` is asked about ten times a second whether the
// operator stopped (it may process the user interface's events); a nonzero answer ends the call
// with VI_ERROR_ABORT. nullptr: nothing is asked.
using AbortCheck = int (*)();
__attribute__((visibility("default"))) void set_abort_check(AbortCheck check);

// The instrument's error queue, read once (SYST:ERR?): *code 0 when it is empty, else the code
// and the instrument's text in *text ("-224,\"Illegal parameter value\"" gives -224 and
// "Illegal parameter value"). A reply that is no error entry fails with VI_ERROR_IO.
__attribute__((visibility("default"))) ViStatus query_error_queue(ViSession vi, int* code, char* text,
                                                                  std::size_t size);

// An instrument that answered the search, with its reply to *IDN?.
struct FoundInstrument {
    std::string resource;
    std::string identification;
};
// The instruments present: LAN instruments by VXI-11 broadcast and mDNS (liblxi), the virtual
// bench's instruments when it is in use, serial adapters (ttyUSB, ttyACM) and usbtmc devices, each
// asked *IDN? over its own link. Returns within `timeoutMs` whatever answers; sorted LAN first.
__attribute__((visibility("default"))) std::vector<FoundInstrument> find_instruments(unsigned timeoutMs);

} // namespace qvvisa
