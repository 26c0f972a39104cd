/*
 * Provides the VISA C calls the drivers make. Open, close, attribute and buffer calls succeed with
 * no effect, and writes are only consumed. Reads hand out the bytes last given to
 * fakevisa::answer_with. That pointer and count are one file-wide state shared by every session,
 * so answer_with must come before the driver opens.
 */
#include "fake_visa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "visa/visa.h"

namespace {

// Reads move answers forward and shrink left; only answer_with sets them again.
const std::uint8_t* answers = nullptr;
std::size_t left = 0;

} // namespace

namespace fakevisa {

void answer_with(const std::uint8_t* data, std::size_t size) {
    answers = data;
    left = size;
}

} // namespace fakevisa

extern "C" {

ViStatus viOpenDefaultRM(ViSession* rm) {
    *rm = 1;
    return VI_SUCCESS;
}

// Every open yields the same handle 2, whatever the resource name.
ViStatus viOpen(ViSession, const char*, ViAccessMode, ViUInt32, ViSession* vi) {
    *vi = 2;
    return VI_SUCCESS;
}

ViStatus viClose(ViObject) {
    return VI_SUCCESS;
}

ViStatus viSetAttribute(ViObject, ViAttr, ViAttrState) {
    return VI_SUCCESS;
}

// Always reports the attribute as unsupported and leaves the output untouched.
ViStatus viGetAttribute(ViObject, ViAttr, void*) {
    return VI_ERROR_NSUP_ATTR;
}

ViStatus viSetBuf(ViSession, ViUInt16, ViUInt32) {
    return VI_SUCCESS;
}

ViStatus viFlush(ViSession, ViUInt16) {
    return VI_SUCCESS;
}

ViStatus viWrite(ViSession, const unsigned char* buffer, ViUInt32 count, ViUInt32* written) {
    // Every byte the driver sends is read, so a command built past its end shows.
    volatile unsigned char sink = 0;
    for (ViUInt32 i = 0; i < count; ++i)
        sink = static_cast<unsigned char>(sink ^ buffer[i]);
    if (written) *written = count;
    return VI_SUCCESS;
}

ViStatus viRead(ViSession, unsigned char* buffer, ViUInt32 count, ViUInt32* read) {
    *read = 0;
    if (left == 0) return VI_ERROR_TMO;
    // With "1.5\nX" left and count 2, line is 4 and n is 2, so "1." is copied and
    // VI_SUCCESS_MAX_CNT is returned. A following read with room copies "5\n" and returns
    // VI_SUCCESS_TERM_CHAR. The trailing "X" has no line feed, so it is handed out whole on the
    // next read.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(answers, '\n', left));
    const std::size_t line = end ? static_cast<std::size_t>(end - answers) + 1 : left;
    const std::size_t n = std::min<std::size_t>(line, count);
    std::memcpy(buffer, answers, n);
    answers += n;
    left -= n;
    *read = static_cast<ViUInt32>(n);
    return n < line ? VI_SUCCESS_MAX_CNT : VI_SUCCESS_TERM_CHAR;
}

ViStatus viStatusDesc(ViObject, ViStatus, char* description) {
    // Writes only an empty string, so the caller's buffer needs just one byte.
    description[0] = '\0';
    return VI_WARN_UNKNOWN_STATUS;
}

} // extern "C"
