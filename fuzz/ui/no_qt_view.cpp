// The fuzz target runs the headless run-time only.
#include "qt/qt_view_factory.h"

namespace qvui {
std::unique_ptr<View> make_qt_view(int, char**, int* error) {
    *error = fail(UIE_NotInitialized, "no Qt view in this build");
    return nullptr;
}
} // namespace qvui
