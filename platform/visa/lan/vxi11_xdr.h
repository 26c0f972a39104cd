// The VXI-11 core and abort channels as ONC RPC programs: numbers, flags, reasons, error codes and
// the XDR form of each call's arguments and results. Shared by the built-in client and the bench's
// instruments, so both sides encode one way.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vxi11 {

inline constexpr rpcprog_t kCoreProgram = 0x0607AF;
inline constexpr rpcprog_t kAbortProgram = 0x0607B0;
inline constexpr rpcvers_t kVersion = 1;

// Procedures of the core channel, and the abort channel's one.
enum Proc : rpcproc_t {
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceClear = 15,
    kDestroyLink = 23,
    kDeviceAbort = 1,
};

// Operation flags and read reasons.
inline constexpr std::int32_t kFlagWaitLock = 1, kFlagEnd = 8, kFlagTermChar = 128;
inline constexpr std::int32_t kReasonRequestCount = 1, kReasonChar = 2, kReasonEnd = 4;

// Error codes of the replies.
enum Error : std::int32_t {
    kNoError = 0,
    kSyntaxError = 1,
    kNotAccessible = 3,
    kInvalidLink = 4,
    kParameterError = 5,
    kOutOfResources = 9,
    kIoTimeout = 15,
    kIoError = 17,
    kAborted = 23,
};

struct CreateLinkParms {
    std::int32_t clientId = 0;
    bool lockDevice = false;
    std::uint32_t lockTimeout = 0;
    std::string device;
};
struct CreateLinkResp {
    std::int32_t error = 0;
    std::int32_t lid = 0;
    std::uint16_t abortPort = 0;
    std::uint32_t maxRecvSize = 0;
};
struct WriteParms {
    std::int32_t lid = 0;
    std::uint32_t ioTimeout = 0, lockTimeout = 0;
    std::int32_t flags = 0;
    std::vector<char> data;
};
struct WriteResp {
    std::int32_t error = 0;
    std::uint32_t size = 0;
};
struct ReadParms {
    std::int32_t lid = 0;
    std::uint32_t requestSize = 0, ioTimeout = 0, lockTimeout = 0;
    std::int32_t flags = 0;
    char termChar = '\n';
};
struct ReadResp {
    std::int32_t error = 0;
    std::int32_t reason = 0;
    std::vector<char> data;
};
struct GenericParms {
    std::int32_t lid = 0;
    std::int32_t flags = 0;
    std::uint32_t lockTimeout = 0, ioTimeout = 0;
};
// Device_Error (the result of clear, destroy_link and abort); Device_Link (abort's argument).
struct ErrorResp {
    std::int32_t error = 0;
};
struct LinkId {
    std::int32_t lid = 0;
};

// XDR routines with the signature libtirpc expects: (XDR*, object*).
bool_t xdr_create_link_parms(XDR* x, CreateLinkParms* p);
bool_t xdr_create_link_resp(XDR* x, CreateLinkResp* p);
bool_t xdr_write_parms(XDR* x, WriteParms* p);
bool_t xdr_write_resp(XDR* x, WriteResp* p);
bool_t xdr_read_parms(XDR* x, ReadParms* p);
bool_t xdr_read_resp(XDR* x, ReadResp* p);
bool_t xdr_generic_parms(XDR* x, GenericParms* p);
bool_t xdr_error_resp(XDR* x, ErrorResp* p);
bool_t xdr_link_id(XDR* x, LinkId* p);

// Casts for clnt_call and svc_getargs.
template <typename T> xdrproc_t proc(bool_t (*f)(XDR*, T*)) {
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void*>(f));
}

} // namespace vxi11
