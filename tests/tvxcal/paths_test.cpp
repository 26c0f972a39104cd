// Where drive paths of the calibration files end up.
#include "paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace tolcore;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    // The old value is copied into a string at once, since a later setenv or unsetenv may
    // overwrite the storage getenv pointed to; a null value unsets the variable for the test.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as given, so the name must outlive the object, as the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(CalPaths, DrivePathsGoToTheCalibrationDirectory) {
    ScopedEnv dir("QVRLX_CAL_DIR", "/srv/cal");
    struct Case {
        const char* given;
        const char* mapped;
    } cases[] = {
        {"C:\\tvxcal.dat", "/srv/cal/tvxcal.dat"},
        {"C:\\VXCASUP.DAT", "/srv/cal/VXCASUP.DAT"},
        {"d:/station/cal.dat", "/srv/cal/station/cal.dat"},
        {"C:\\..\\..\\etc\\passwd", "/srv/cal/etc/passwd"},
        {"\\shared\\x.dat", "/srv/cal/shared/x.dat"},
        {"/home/op/tvxcal.dat", "/home/op/tvxcal.dat"},
        {"relative.dat", "relative.dat"},
    };
    // Drive letters and backslashes map under QVRLX_CAL_DIR, ".." steps are dropped so
    // "C:\..\..\etc\passwd" lands in /srv/cal/etc/passwd, and a rootless backslash path is mapped
    // too; POSIX absolute and relative paths pass unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(mapCalPath(c.given), c.mapped) << c.given;
}

TEST(CalPaths, DirectoryFallsBackToTheUsersDataDirectory) {
    ScopedEnv dir("QVRLX_CAL_DIR", nullptr);
    {
        // With XDG_DATA_HOME set, the directory is $XDG_DATA_HOME/qv-rlx/cal; the inner scope
        // restores the variable before the next check.
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(calDirectory(), "/data/qv-rlx/cal");
    }
    // With neither variable set, HOME/.local/share/qv-rlx/cal is used, and mapCalPath builds on
    // it.
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(calDirectory(), "/home/op/.local/share/qv-rlx/cal");
    EXPECT_EQ(mapCalPath("C:\\tvxcal.dat"), "/home/op/.local/share/qv-rlx/cal/tvxcal.dat");
}
