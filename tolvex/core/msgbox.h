// Message boxes of the driver go through one hook. By default a box is a line on stderr; a
// program with a user interface installs a function that shows a modal box. Nothing here ever
// waits for an operator, so a library test never blocks on a box.
#pragma once

namespace tolcore {

enum BoxIcon { BoxInformation = 0, BoxStop = 1 };

using MessageBoxFn = void (*)(int icon, const char* title, const char* text);

// nullptr restores the default (stderr).
void setMessageBoxHook(MessageBoxFn fn);
void showMessageBox(BoxIcon icon, const char* title, const char* text);

// An audible warning: the terminal bell when stderr is a terminal, else nothing.
void beep();

} // namespace tolcore
