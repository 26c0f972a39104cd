/*
 * Keeps every open resource manager and instrument session in one handle table, each an Object
 * that holds its transport, its attributes and the bytes left over from a read. open resolves a
 * bench alias, parses the resource, builds the transport for its kind and registers the session;
 * close removes a session, and closing a resource manager removes its instruments with it. write
 * and read go through the transport with the session's time-out. A read stops at END, at the
 * termination character, at the count, at the deadline or at an operator stop. Failing calls
 * record a detail for this thread, and status_desc appends it to the standard text.
 */
#include "builtin.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "transport.h"

namespace qvvisa {

// The steady clock keeps deadlines from jumping when the wall clock is changed.
unsigned long long now_ms() {
    using namespace std::chrono;
    return static_cast<unsigned long long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace qvvisa

namespace qvvisa::builtin {

namespace {

// Used for each new session's time-out, and for the connect when open is given an open time-out of
// 0.
constexpr unsigned kDefaultTimeoutMs = 2000;
// The largest single read asked of a stream transport, and the size of the scratch buffer that
// flush drains into.
constexpr std::size_t kChunk = 4096;
// A flush drops at most this much: an instrument that keeps sending must not hold it for ever.
constexpr std::size_t kFlushLimit = 16 * kChunk;
// How often a waiting read asks whether the operator stopped.
constexpr unsigned kAbortSliceMs = 100;

// Held through shared_ptr, so a call that already found a session keeps it alive even when close
// takes it out of the table meanwhile.
struct Object {
    bool isRm = false;
    ViSession rm = 0;
    std::string resource;
    ResourceKind kind = ResourceKind::TcpSocket;
    std::unique_ptr<Transport> transport;
    ViAttrState timeoutMs = kDefaultTimeoutMs;
    unsigned char termchar = '\n';
    bool termcharEnabled = false;
    bool sendEnd = true;
    ViAttrState endIn = VI_ASRL_END_TERMCHAR, endOut = VI_ASRL_END_TERMCHAR;
    LineSettings line;
    ViAttrState readMode = VI_FLUSH_WHEN_FULL, writeMode = VI_FLUSH_WHEN_FULL;
    std::vector<unsigned char> pending; // bytes received past the end of the last read
    // Index of the next byte of pending to hand out; the bytes before it were already delivered to
    // a caller.
    std::size_t pendingPos = 0;
    bool pendingEnd = false; // END came with the last pending byte
};

// Atomic because set_abort_check may run on another thread; each read loads it once and keeps that
// check for the whole call.
std::atomic<AbortCheck> abort_check{nullptr};

std::mutex table_mutex;
std::map<ViSession, std::shared_ptr<Object>> objects;
// Handles only grow; add skips 0 and any handle still in the table, so a wrapped counter cannot
// hand out a live handle twice.
ViSession next_handle = 1;

// What the last failing call of this thread found, for viStatusDesc.
thread_local ViStatus detail_status = VI_SUCCESS;
thread_local std::string detail_text;

// Records the status and text for this thread and returns the status, so callers can write return
// fail(...).
ViStatus fail(ViStatus status, std::string why) {
    detail_status = status;
    detail_text = std::move(why);
    return status;
}

// Copies the shared pointer under the lock; the caller then uses the object without holding the
// table lock.
std::shared_ptr<Object> find(ViObject vi) {
    std::lock_guard lock(table_mutex);
    auto it = objects.find(vi);
    return it == objects.end() ? nullptr : it->second;
}

// Resource manager sessions are refused here, so instrument operations on them come out as invalid
// objects.
std::shared_ptr<Object> instrument(ViObject vi) {
    auto o = find(vi);
    return o && !o->isRm ? o : nullptr;
}

ViSession add(std::shared_ptr<Object> o) {
    std::lock_guard lock(table_mutex);
    while (next_handle == 0 || objects.count(next_handle))
        ++next_handle;
    ViSession h = next_handle++;
    objects[h] = std::move(o);
    return h;
}

// A resource as the descriptions show it: long ones cut, so that what is wrong still fits.
std::string shown(const std::string& resource) {
    // For example, an 80-character resource is shown as its first 57 characters plus "...", 60 in
    // all.
    return resource.size() <= 60 ? resource : resource.substr(0, 57) + "...";
}

unsigned timeout_of(const Object& o) {
    // VI_TMO_INFINITE or anything above it becomes 0x7FFFFFFF ms; smaller values pass through
    // unchanged.
    return o.timeoutMs >= VI_TMO_INFINITE ? 0x7FFFFFFFu : static_cast<unsigned>(o.timeoutMs);
}

bool term_ends_read(const Object& o) {
    // A serial session whose END_IN is the termination character stops on it even when TERMCHAR_EN
    // is off.
    return o.termcharEnabled || (o.kind == ResourceKind::Serial && o.endIn == VI_ASRL_END_TERMCHAR);
}

// For example, a time-out with the default setting reads "<resource>: the read did not finish
// within 2000 ms".
std::string io_detail(const Object& o, ViStatus status, const char* what) {
    if (status == VI_ERROR_TMO)
        return o.resource + ": " + what + " did not finish within " + std::to_string(timeout_of(o)) + " ms";
    if (status == VI_ERROR_CONN_LOST) return o.resource + ": the instrument closed the connection";
    if (status == VI_ERROR_ABORT) return o.resource + ": " + what + " was stopped by the operator";
    return o.resource + ": " + what + " failed";
}

} // namespace

// Each call creates a fresh resource manager with a handle of its own; nothing is shared between
// them.
ViStatus open_default_rm(ViSession* rm) {
    if (!rm) return VI_ERROR_INV_SETUP;
    auto o = std::make_shared<Object>();
    o->isRm = true;
    *rm = add(std::move(o));
    return VI_SUCCESS;
}

ViStatus open(ViSession rm, const char* resource, ViUInt32 openTimeout, ViSession* vi) {
    if (vi) *vi = VI_NULL;
    auto manager = find(rm);
    if (!manager || !manager->isRm)
        return fail(VI_ERROR_INV_OBJECT, "the resource manager session is not open");
    if (!resource || !vi) return fail(VI_ERROR_INV_RSRC_NAME, "no resource name given");
    std::string name = resource;
    std::string live;
    // 1 swaps in the emulator's live resource, -1 fails with the bench's reason, and 0 keeps the
    // name as given.
    switch (bench_alias(name, &live)) {
    case 1:
        name = live;
        break;
    case -1:
        return fail(VI_ERROR_RSRC_NFOUND, name + ": " + live);
    default:
        break;
    }
    Resource r;
    std::string why;
    // Messages and the stored resource use the name the caller gave, not the live alias, so
    // descriptions show what was asked for.
    if (!parse_resource(name, &r, &why)) return fail(VI_ERROR_INV_RSRC_NAME, shown(resource) + ": " + why);
    auto o = std::make_shared<Object>();
    o->rm = rm;
    o->resource = resource;
    o->kind = r.kind;
    // Raw sockets and serial lines carry lines: a reply ends at its line feed.
    o->termcharEnabled = r.kind == ResourceKind::TcpSocket || r.kind == ResourceKind::Serial;
    ViStatus status = VI_SUCCESS;
    // 0 means no open time-out was given, so the default applies.
    unsigned connectMs = openTimeout > 0 ? openTimeout : kDefaultTimeoutMs;
    switch (r.kind) {
    case ResourceKind::TcpSocket:
        o->transport = open_tcp_socket(r, connectMs, &status, &why);
        break;
    case ResourceKind::Vxi11:
        o->transport = open_vxi11(r, connectMs, &status, &why);
        break;
    case ResourceKind::Hislip:
        o->transport = open_hislip(r, connectMs, &status, &why);
        break;
    case ResourceKind::Serial:
        o->transport = open_serial(r, o->line, &status, &why);
        break;
    case ResourceKind::Usb:
        o->transport = open_usbtmc(r, &status, &why);
        break;
    case ResourceKind::Gpib:
        o->transport = open_gpib(r, &status, &why);
        break;
    }
    // Each opener returns null on failure and fills in the status and the reason that are reported
    // here.
    if (!o->transport) return fail(status, shown(resource) + ": " + why);
    *vi = add(std::move(o));
    return VI_SUCCESS;
}

ViStatus close(ViObject vi) {
    // Transport destructors close sockets and files; running them after the lock is released keeps
    // other callers from waiting on that.
    std::vector<std::shared_ptr<Object>> gone; // destroyed outside the lock
    {
        std::lock_guard lock(table_mutex);
        auto it = objects.find(vi);
        if (it == objects.end()) return VI_ERROR_INV_OBJECT;
        // Closing a resource manager also removes every instrument opened through it. Sessions
        // other threads still hold stay alive until those threads let go.
        if (it->second->isRm) {
            for (auto child = objects.begin(); child != objects.end();) {
                if (!child->second->isRm && child->second->rm == vi) {
                    gone.push_back(child->second);
                    child = objects.erase(child);
                } else {
                    ++child;
                }
            }
        }
        gone.push_back(it->second);
        objects.erase(vi);
    }
    return VI_SUCCESS;
}

ViStatus set_attribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    auto o = instrument(vi);
    // A resource manager handle gets "attribute not supported", and an unknown handle gets
    // "invalid object".
    if (!o) return find(vi) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
    const bool serial = o->kind == ResourceKind::Serial;
    // Serial line attributes change a copy; the copy becomes o->line only after the transport
    // accepts it below.
    LineSettings line = o->line;
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        // Stored without a range check; timeout_of clamps it when it is used.
        o->timeoutMs = value;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
        o->termchar = static_cast<unsigned char>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        o->termcharEnabled = value != 0;
        return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
        o->sendEnd = value != 0;
        return VI_SUCCESS;
    case VI_ATTR_RD_BUF_OPER_MODE:
    case VI_ATTR_WR_BUF_OPER_MODE:
        if (value != VI_FLUSH_ON_ACCESS && value != VI_FLUSH_WHEN_FULL) return VI_ERROR_NSUP_ATTR_STATE;
        (attribute == VI_ATTR_RD_BUF_OPER_MODE ? o->readMode : o->writeMode) = value;
        return VI_SUCCESS;
    case VI_ATTR_ASRL_END_IN:
    case VI_ATTR_ASRL_END_OUT:
        if (!serial) return VI_ERROR_NSUP_ATTR;
        if (value > VI_ASRL_END_TERMCHAR) return VI_ERROR_NSUP_ATTR_STATE;
        (attribute == VI_ATTR_ASRL_END_IN ? o->endIn : o->endOut) = value;
        return VI_SUCCESS;
    case VI_ATTR_ASRL_BAUD:
        line.baud = static_cast<unsigned>(value);
        break;
    case VI_ATTR_ASRL_DATA_BITS:
        if (value < 5 || value > 8) return VI_ERROR_NSUP_ATTR_STATE;
        line.dataBits = static_cast<int>(value);
        break;
    case VI_ATTR_ASRL_PARITY:
        if (value > VI_ASRL_PAR_SPACE) return VI_ERROR_NSUP_ATTR_STATE;
        line.parity = value;
        break;
    case VI_ATTR_ASRL_STOP_BITS:
        if (value != VI_ASRL_STOP_ONE && value != VI_ASRL_STOP_TWO) return VI_ERROR_NSUP_ATTR_STATE;
        line.stopBits = value;
        break;
    case VI_ATTR_ASRL_FLOW_CNTRL:
        if (value > (VI_ASRL_FLOW_XON_XOFF | VI_ASRL_FLOW_RTS_CTS)) return VI_ERROR_NSUP_ATTR_STATE;
        line.flow = value;
        break;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
    // Line attributes on a non-serial session end here, after the value was checked. An
    // out-of-range data-bits value on TCP therefore reports the bad state, not the unsupported
    // attribute.
    if (!serial) return VI_ERROR_NSUP_ATTR;
    // When the transport refuses the new line settings, the previous ones are applied again. Any
    // refusal is reported as an unsupported state.
    ViStatus status = o->transport->apply(line);
    if (status == VI_SUCCESS)
        o->line = line;
    else
        o->transport->apply(o->line); // keep the line as it was
    return status == VI_SUCCESS ? VI_SUCCESS : VI_ERROR_NSUP_ATTR_STATE;
}

ViStatus get_attribute(ViObject vi, ViAttr attribute, void* value) {
    auto o = instrument(vi);
    if (!o) return find(vi) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
    if (!value) return VI_ERROR_INV_SETUP;
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        *static_cast<ViUInt32*>(value) = static_cast<ViUInt32>(o->timeoutMs);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        *static_cast<std::uint8_t*>(value) = o->termchar;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        *static_cast<std::uint16_t*>(value) = o->termcharEnabled;
        return VI_SUCCESS;
    case VI_ATTR_ASRL_BAUD:
        if (o->kind != ResourceKind::Serial) return VI_ERROR_NSUP_ATTR;
        *static_cast<ViUInt32*>(value) = o->line.baud;
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

// Checks only the session and the mask; the size is ignored.
ViStatus set_buf(ViSession vi, ViUInt16 mask, ViUInt32) {
    if (!instrument(vi)) return VI_ERROR_INV_OBJECT;
    if (mask == 0 || (mask & ~(VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF)))
        return VI_ERROR_INV_MASK;
    // Writes go out whole at once and reads keep only what follows a reply, so the sizes
    // need no storage of their own.
    return VI_SUCCESS;
}

ViStatus flush(ViSession vi, ViUInt16 mask) {
    auto o = instrument(vi);
    if (!o) return VI_ERROR_INV_OBJECT;
    // Both masks drop the bytes a previous read left behind, including a pending END.
    if (mask & (VI_READ_BUF_DISCARD | VI_IO_IN_BUF)) {
        o->pending.clear();
        o->pendingPos = 0;
        o->pendingEnd = false;
    }
    // Message-based transports discard their input themselves within the session's time-out.
    if ((mask & VI_IO_IN_BUF) && !o->transport->is_stream()) {
        ViStatus status = o->transport->discard_input(timeout_of(*o));
        if (status < 0) return fail(status, io_detail(*o, status, "the device clear"));
    }
    // Streams are drained with zero-wait reads until one returns nothing, fails, or 16 × 4096 =
    // 65536 bytes have been dropped. Drain errors are not reported.
    if ((mask & VI_IO_IN_BUF) && o->transport->is_stream()) {
        // Whatever already arrived is dropped (a reply that came after its time-out).
        std::array<unsigned char, kChunk> scratch;
        std::size_t got = 0, dropped = 0;
        bool end = false;
        while (dropped < kFlushLimit &&
               o->transport->read_some(scratch.data(), scratch.size(), 0, &got, &end) == VI_SUCCESS &&
               got > 0)
            dropped += got;
    }
    return VI_SUCCESS;
}

ViStatus write(ViSession vi, const unsigned char* buffer, ViUInt32 count, ViUInt32* written) {
    if (written) *written = 0;
    auto o = instrument(vi);
    if (!o) return VI_ERROR_INV_OBJECT;
    if (!buffer && count) return VI_ERROR_INV_SETUP;
    std::vector<unsigned char> data(buffer, buffer + count);
    // A line link has no END signal: the end of a message is its line end, added when missing
    // (a serial line set to END_OUT none sends the bytes as they are).
    const bool lineEnd = o->sendEnd && o->transport->is_stream() &&
                         !(o->kind == ResourceKind::Serial && o->endOut == VI_ASRL_END_NONE);
    // For example, "*IDN?" with termchar '\n' goes out as 6 bytes; an empty write gets no
    // terminator.
    if (lineEnd && !data.empty() && data.back() != o->termchar) data.push_back(o->termchar);
    std::size_t done = 0;
    ViStatus status = o->transport->write(data.data(), data.size(), o->sendEnd, timeout_of(*o), &done);
    // The count is capped at what the caller passed, so an added terminator is not counted: 6
    // bytes sent reports 5.
    if (written) *written = static_cast<ViUInt32>(done < count ? done : count);
    return status == VI_SUCCESS ? status : fail(status, io_detail(*o, status, "the write"));
}

ViStatus read(ViSession vi, unsigned char* buffer, ViUInt32 count, ViUInt32* got) {
    if (got) *got = 0;
    auto o = instrument(vi);
    if (!o) return VI_ERROR_INV_OBJECT;
    if (!buffer && count) return VI_ERROR_INV_SETUP;
    // One deadline covers the whole call, however many transport reads it takes.
    const unsigned long long deadline = now_ms() + timeout_of(*o);
    const AbortCheck stopped = abort_check.load();
    unsigned long long nextCheck = now_ms() + kAbortSliceMs;
    const bool termOn = term_ends_read(*o);
    std::size_t n = 0;
    ViStatus status = VI_SUCCESS;
    for (;;) {
        // Bytes left over from earlier reads are served before the transport is asked for more.
        while (o->pendingPos < o->pending.size() && n < count) {
            unsigned char c = o->pending[o->pendingPos++];
            buffer[n++] = c;
            const bool last = o->pendingPos == o->pending.size();
            // END is tested before the termination character; the flag is cleared so the next read
            // does not see it again.
            if (last && o->pendingEnd) {
                o->pendingEnd = false;
                status = VI_SUCCESS;
                goto done;
            }
            // Bytes after the terminator stay in pending for the next read.
            if (termOn && c == o->termchar) {
                status = VI_SUCCESS_TERM_CHAR;
                goto done;
            }
        }
        // The caller's buffer is full without END or terminator; any rest stays pending.
        if (n == count) {
            status = VI_SUCCESS_MAX_CNT;
            goto done;
        }
        {
            // Reaching here with room left means pending was used up, so it is reset before
            // refilling.
            o->pending.clear();
            o->pendingPos = 0;
            o->pendingEnd = false;
            const unsigned long long now = now_ms();
            if (now >= deadline) {
                status = VI_ERROR_TMO;
                goto done;
            }
            // The stop hook is asked at most once every 100 ms.
            if (stopped && now >= nextCheck) {
                if (stopped()) {
                    status = VI_ERROR_ABORT;
                    goto done;
                }
                nextCheck = now_ms() + kAbortSliceMs;
            }
            std::size_t want = count - n;
            const bool stream = o->transport->is_stream();
            // A stream read is capped at 4096 bytes; a message transport is asked for everything
            // still wanted.
            if (stream && want > kChunk) want = kChunk;
            o->pending.resize(want);
            std::size_t arrived = 0;
            bool end = false;
            // A stream waits in slices, so that a stop is seen while the instrument stays silent.
            unsigned long long wait = deadline - now;
            // For example, with 2000 ms left and a stop hook set, a stream waits 100 ms, returns a
            // time-out, and the loop continues and checks the hook again.
            if (stopped && stream && wait > kAbortSliceMs) wait = kAbortSliceMs;
            status =
                o->transport->read_some(o->pending.data(), want, static_cast<unsigned>(wait), &arrived, &end);
            o->pending.resize(arrived);
            // END counts only with data behind it; an empty END is handled two lines below.
            o->pendingEnd = end && arrived > 0;
            // A time-out before the deadline only means this slice ran out, so reading goes on.
            if (status == VI_ERROR_TMO && now_ms() < deadline) continue;
            if (status != VI_SUCCESS) goto done;
            // END with no bytes ends the read successfully with whatever n already holds.
            if (end && arrived == 0) goto done; // an empty message
        }
    }
done:
    // Bytes already copied are reported even when the read failed.
    if (got) *got = static_cast<ViUInt32>(n);
    // Positive completion codes such as the termination-character one are returned without
    // recording a detail.
    return status < 0 ? fail(status, io_detail(*o, status, "the read")) : status;
}

ViStatus status_desc(ViStatus status, char* description) {
    struct Text {
        ViStatus status;
        const char* text;
    };
    static const Text texts[] = {
        {VI_SUCCESS, "Operation completed successfully."},
        {VI_SUCCESS_TERM_CHAR, "The specified termination character was read."},
        {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
        {VI_ERROR_SYSTEM_ERROR, "Unknown system error (miscellaneous error)."},
        {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
        {VI_ERROR_RSRC_NFOUND, "Insufficient location information or the requested device or resource is not "
                               "present in the system."},
        {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
        {VI_ERROR_TMO, "Timeout expired before operation completed."},
        {VI_ERROR_NSUP_ATTR, "The specified attribute is not defined or supported by the referenced session, "
                             "event, or find list."},
        {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid, or is not supported "
                                   "as defined by the session, event, or find list."},
        {VI_ERROR_INV_SETUP, "Unable to start operation because setup is invalid (due to attributes being "
                             "set to an inconsistent state)."},
        {VI_ERROR_ALLOC, "Insufficient system resources to perform necessary memory allocation."},
        {VI_ERROR_IO, "Could not perform operation because of I/O error."},
        {VI_ERROR_ABORT, "User abort occurred during transfer."},
        {VI_ERROR_RSRC_BUSY, "The resource is valid, but VISA cannot currently access it."},
        {VI_ERROR_INV_MASK, "Invalid buffer mask specified."},
        {VI_ERROR_LIBRARY_NFOUND, "A code library required by VISA could not be located or loaded."},
        {VI_ERROR_CONN_LOST, "The connection for the given session has been lost."},
        {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
    };
    if (!description) return VI_ERROR_INV_SETUP;
    for (const auto& t : texts) {
        if (t.status != status) continue;
        std::string text = t.text;
        // The detail is added only when the status matches this thread's last recorded failure; it
        // is not cleared after it is shown.
        if (status == detail_status && !detail_text.empty()) text += " (" + detail_text + ")";
        // The output is cut to 255 characters plus the terminator.
        std::snprintf(description, 256, "%s", text.c_str());
        return VI_SUCCESS;
    }
    // A status not in the table is shown in hexadecimal and answered with the unknown-status
    // warning.
    std::snprintf(description, 256, "Unknown status 0x%08X.", static_cast<unsigned>(status));
    return VI_WARN_UNKNOWN_STATUS;
}

} // namespace qvvisa::builtin

namespace qvvisa {

// Reads that already started keep the check they loaded; only later reads see the new one.
void set_abort_check(AbortCheck check) {
    builtin::abort_check.store(check);
}

} // namespace qvvisa
