/*
 * Makes no Qt view: make_qt_view records UIE_NotInitialized and returns nullptr.
 */
#include "qt_view_factory.h"
namespace qvui {
std::unique_ptr<View> make_qt_view(int, char**, int* error) {
    *error = fail(UIE_NotInitialized, "no Qt view yet");
    return nullptr;
}
} // namespace qvui
