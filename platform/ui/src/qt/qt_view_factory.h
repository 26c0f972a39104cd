// Creates the Qt view (and the QApplication when there is none). nullptr with *error set when
// there is no display to show windows on.
#pragma once

#include <memory>

#include "../view.h"

namespace qvui {
std::unique_ptr<View> make_qt_view(int argc, char** argv, int* error);
} // namespace qvui
