// SYST:ERR? for the SCPI drivers: one entry of the instrument's error queue.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "visa/visa.h"

namespace qvvisa {

// Sends SYST:ERR? and parses one reply line into a code and a text. A VISA failure is passed back
// unchanged. A reply that is not read whole, or that does not start with a code in the 16-bit
// range, gives VI_ERROR_IO.
ViStatus query_error_queue(ViSession vi, int* code, char* text, std::size_t size) {
    if (!code || !text || size == 0) return VI_ERROR_INV_SETUP;
    *code = 0;
    text[0] = '\0';
    static const char query[] = "SYST:ERR?\n";
    ViUInt32 written = 0;
    ViStatus status = viWrite(vi, reinterpret_cast<const unsigned char*>(query), sizeof query - 1, &written);
    if (status < 0) return status;
    std::array<char, 256> reply{};
    ViUInt32 got = 0;
    status = viRead(vi, reinterpret_cast<unsigned char*>(reply.data()), reply.size() - 1, &got);
    if (status < 0) return status;
    // The reply filled the buffer without ending, so the rest is discarded to keep it from being
    // read as the next reply.
    if (status == VI_SUCCESS_MAX_CNT) {
        viFlush(vi, VI_READ_BUF_DISCARD | VI_IO_IN_BUF);
        return VI_ERROR_IO;
    }
    // <code>,"<text>" as IEEE 488.2 gives it; the code alone is enough to know.
    const std::string entry(reply.data(), got);
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(entry.c_str(), &end, 10);
    if (end == entry.c_str() || errno || number < -32768 || number > 32767 ||
        (*end != ',' && *end != '\r' && *end != '\n' && *end != '\0'))
        return VI_ERROR_IO;
    *code = static_cast<int>(number);
    // Example: -113,"Undefined header"\n gives code -113 and text Undefined header; snprintf cuts
    // the text to fit `size`.
    std::string message = *end == ',' ? std::string(end + 1) : std::string();
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.size() >= 2 && message.front() == '"' && message.back() == '"')
        message = message.substr(1, message.size() - 2);
    std::snprintf(text, size, "%s", message.c_str());
    return VI_SUCCESS;
}

} // namespace qvvisa
