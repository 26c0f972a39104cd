/*
 * XDR filters for the VXI-11 core channel's RPC arguments and replies. Each filter serves both
 * encoding and decoding: the stream's direction decides whether a field is written out or filled
 * in, in the same fixed order. Strings and byte buffers go through one length-checked helper that
 * accepts at most 256 bytes for a device name and 16 MiB for data.
 */
#include "vxi11_xdr.h"

namespace vxi11 {

namespace {

// Variable-length data: a length, then the bytes padded to four. Decoding refuses more than
// `limit` bytes, so a broken peer cannot make us allocate without bound.
template <typename Bytes> bool_t xdr_sized(XDR* x, Bytes* b, u_int limit) {
    // The container owns its bytes, so XDR_FREE has nothing to release.
    if (x->x_op == XDR_FREE) return TRUE;
    // When encoding, n is the container's size; when decoding, xdr_u_int overwrites it with the
    // length read.
    u_int n = static_cast<u_int>(b->size());
    if (!xdr_u_int(x, &n)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (n > limit) return FALSE;
        b->resize(n);
    }
    // xdr_opaque handles the padding to four bytes; a zero length reads or writes nothing after
    // the count.
    return n == 0 || xdr_opaque(x, reinterpret_cast<char*>(b->data()), n);
}

// 16u << 20 is 16,777,216 bytes, 16 MiB.
constexpr u_int kNameLimit = 256;
constexpr u_int kDataLimit = 16u << 20;

bool_t xdr_i32(XDR* x, std::int32_t* v) {
    return xdr_int32_t(x, v);
}
bool_t xdr_u32(XDR* x, std::uint32_t* v) {
    return xdr_uint32_t(x, v);
}

} // namespace

bool_t xdr_create_link_parms(XDR* x, CreateLinkParms* p) {
    // xdr_bool works on a bool_t, so the flag goes through a local copy and is stored back only
    // when every field succeeded.
    bool_t lock = p->lockDevice;
    if (!xdr_i32(x, &p->clientId) || !xdr_bool(x, &lock) || !xdr_u32(x, &p->lockTimeout) ||
        !xdr_sized(x, &p->device, kNameLimit))
        return FALSE;
    p->lockDevice = lock != 0;
    return TRUE;
}

bool_t xdr_create_link_resp(XDR* x, CreateLinkResp* p) {
    // abortPort goes through a u_short copy for xdr_u_short and is assigned back only on success.
    u_short port = p->abortPort;
    if (!xdr_i32(x, &p->error) || !xdr_i32(x, &p->lid) || !xdr_u_short(x, &port) ||
        !xdr_u32(x, &p->maxRecvSize))
        return FALSE;
    p->abortPort = port;
    return TRUE;
}

bool_t xdr_write_parms(XDR* x, WriteParms* p) {
    return xdr_i32(x, &p->lid) && xdr_u32(x, &p->ioTimeout) && xdr_u32(x, &p->lockTimeout) &&
           xdr_i32(x, &p->flags) && xdr_sized(x, &p->data, kDataLimit);
}

bool_t xdr_write_resp(XDR* x, WriteResp* p) {
    return xdr_i32(x, &p->error) && xdr_u32(x, &p->size);
}

bool_t xdr_read_parms(XDR* x, ReadParms* p) {
    return xdr_i32(x, &p->lid) && xdr_u32(x, &p->requestSize) && xdr_u32(x, &p->ioTimeout) &&
           xdr_u32(x, &p->lockTimeout) && xdr_i32(x, &p->flags) && xdr_char(x, &p->termChar);
}

bool_t xdr_read_resp(XDR* x, ReadResp* p) {
    return xdr_i32(x, &p->error) && xdr_i32(x, &p->reason) && xdr_sized(x, &p->data, kDataLimit);
}

bool_t xdr_generic_parms(XDR* x, GenericParms* p) {
    return xdr_i32(x, &p->lid) && xdr_i32(x, &p->flags) && xdr_u32(x, &p->lockTimeout) &&
           xdr_u32(x, &p->ioTimeout);
}

bool_t xdr_error_resp(XDR* x, ErrorResp* p) {
    return xdr_i32(x, &p->error);
}

bool_t xdr_link_id(XDR* x, LinkId* p) {
    return xdr_i32(x, &p->lid);
}

} // namespace vxi11
