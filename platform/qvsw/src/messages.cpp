// Status texts of the switch driver.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "qvsw/backend.h"
#include "qvsw/qvsw.h"

namespace {

// Pairs one status code with the text qvsw_error_message reports for it.
struct StatusText {
    int status;
    const char* text;
};

// Searched front to back and the first entry with an equal status wins. The size given must equal
// the number of entries listed.
constexpr std::array<StatusText, 25> kTexts{{
    {QVSW_SUCCESS, "success"},
    {QVSW_ERR_NO_DRIVER, "no switch module driver present (QVRLX_BENCH names no virtual bench)"},
    {QVSW_ERR_BAD_HANDLE, "invalid session handle"},
    {QVSW_ERR_NO_RESOURCE, "no switch module found at this resource"},
    {QVSW_ERR_BAD_SUBUNIT, "sub-unit number out of range"},
    {QVSW_ERR_BAD_ROW, "row number out of range"},
    {QVSW_ERR_BAD_COLUMN, "column number out of range"},
    {QVSW_ERR_BAD_CHANNEL, "channel number out of range"},
    {QVSW_ERR_BAD_STATE, "state must be 0 (open) or 1 (closed)"},
    {QVSW_ERR_NULL_POINTER, "missing output argument (NULL pointer)"},
    {QVSW_ERR_WRONG_TYPE, "operation not supported by this sub-unit type"},
    {QVSW_ERR_BAD_ATTRIBUTE, "unknown sub-unit attribute code"},
    {QVSW_ERR_BAD_SEGMENT, "segment (daughter card) number out of range"},
    {QVSW_ERR_BAD_SWITCH, "switch number out of range"},
    {QVSW_ERR_BAD_FUNCTION, "switch function not supported by this module"},
    {QVSW_ERR_BAD_ACTION, "switch action not supported"},
    {QVSW_ERR_BAD_STORE, "calibration store must be 0 (user) or 1 (factory)"},
    {QVSW_ERR_BAD_OFFSET, "calibration offset or count outside the store"},
    {QVSW_ERR_BAD_CAL_POINT, "calibration point index past the last point"},
    {QVSW_ERR_BUSY, "module already in use"},
    {QVSW_ERR_SESSIONS, "too many open sessions"},
    {QVSW_ERR_BENCH, "the virtual bench could not be loaded"},
    {QVSW_ERR_BAD_MODE, "resistor mode not supported"},
    {QVSW_ERR_BAD_INDEX, "resource index out of range"},
    {QVSW_ERR_RES_VALUE, "the resistance value cannot be set on this card"},
}};

} // namespace

// The backend in use (qvsw.cpp), for the bench's own error text.
qvsw::Backend* qvsw_loaded_backend();

// The handle is ignored, so texts are the same in simulation and for real sessions. text must hold
// QVSW_MESSAGE_LEN characters.
extern "C" int qvsw_error_message(int /*handle*/, int status, char* text) {
    if (text == nullptr) return QVSW_ERR_NULL_POINTER;
    std::string message;
    for (const auto& entry : kTexts)
        if (entry.status == status) {
            message = entry.text;
            break;
        }
    // A status not in the table is named by its 32-bit pattern through the unsigned cast. For
    // example, status 0x12345678 gives "unknown switch driver status 0x12345678".
    if (message.empty()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "unknown switch driver status 0x%08X",
                      static_cast<unsigned>(status));
        message = buffer;
    }
    // Only the bench status gets the backend's own reason, after ": ". Calling qvsw_loaded_backend
    // here may load the backend if nothing has used it yet.
    if (status == QVSW_ERR_BENCH)
        if (qvsw::Backend* b = qvsw_loaded_backend(); b != nullptr && !b->load_error().empty())
            message += ": " + b->load_error();
    // strncpy leaves the text unterminated when the message is 255 characters or longer. The next
    // line therefore always writes the terminator, and a longer message is cut.
    std::strncpy(text, message.c_str(), QVSW_MESSAGE_LEN - 1);
    text[QVSW_MESSAGE_LEN - 1] = '\0';
    return QVSW_SUCCESS;
}
