// The run-time's break-on-library-errors switch. Around instrument driver calls it is off, so that
// a failing call comes back as a status. Nothing here stops in a debugger, so the switch only
// records the bracket; it is kept so the drivers' calls stay bracketed where an error may arise.
#pragma once

int DisableBreakOnLibraryErrors(); // returns the previous setting
int EnableBreakOnLibraryErrors();  // returns the previous setting

// Off for the lifetime of the object, then back as it was.
class LibraryErrorsAsStatus {
public:
    LibraryErrorsAsStatus() : previous_(DisableBreakOnLibraryErrors()) {}
    ~LibraryErrorsAsStatus() {
        if (previous_) EnableBreakOnLibraryErrors();
    }
    LibraryErrorsAsStatus(const LibraryErrorsAsStatus&) = delete;
    LibraryErrorsAsStatus& operator=(const LibraryErrorsAsStatus&) = delete;

private:
    int previous_;
};
