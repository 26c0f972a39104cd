// The shared library's C interface: status texts and the ordinal table, as a program sees them.
#include "tolvex/tolvex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Exports, ErrStringCopiesLikeTheProgramExpects) {
    char buf[100];
    std::memset(buf, 'x', sizeof buf);
    // These codes have no text: the call returns 0 and leaves the buffer untouched.
    for (int code : {0, 124, 100, -30, 241}) {
        EXPECT_EQ(DMMErrString(code, buf, 100), 0) << code;
        EXPECT_EQ(buf[0], 'x') << code;
    }
    // The return value is the text's length, 21 for "Communication Timeout", and the rest of the
    // 100 bytes is filled with NULs.
    EXPECT_EQ(DMMErrString(-13, buf, 100), 21);
    EXPECT_STREQ(buf, "Communication Timeout");
    EXPECT_EQ(buf[99], '\0'); // a short text is padded with NULs

    struct Case {
        int code;
        const char* text;
    } cases[] = {{-1, "Can't open Cal. file"},
                 {-3, "Uninitialized"},
                 {-5, "PCI Device not found, or in use."},
                 {-29, "Can't Create local Cal Record"},
                 {101, "Aperture too high"},
                 {111, "Expired Calibration"},
                 {121, "Read Interval incompatible with Aperture"},
                 {123, "Failed Auto Cal 2.5us Aperture"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DMMErrString(c.code, buf, 100), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
    }
    // A text that fills the buffer gets no terminator.
    std::memset(buf, 'x', sizeof buf);
    // With room for 5 bytes the call copies "Unini" with no NUL, leaves buf[5] as 'x', and still
    // returns 13, the full length of "Uninitialized".
    EXPECT_EQ(DMMErrString(-3, buf, 5), 13);
    EXPECT_EQ(std::string(buf, 6), "Uninix");
}

TEST(Exports, OrdinalsReachTheirFunctions) {
    struct Case {
        int ordinal;
        TvxProc proc;
    } cases[] = {{1, reinterpret_cast<TvxProc>(DMMInit)},     {15, reinterpret_cast<TvxProc>(DMMErrString)},
                 {66, reinterpret_cast<TvxProc>(DMMGetType)}, {67, reinterpret_cast<TvxProc>(DMMGetID)},
                 {69, reinterpret_cast<TvxProc>(DMMGetVer)},  {72, reinterpret_cast<TvxProc>(DMMTerminate)}};
    for (const Case& c : cases)
        EXPECT_EQ(TvxGetProcByOrdinal(c.ordinal), c.proc) << c.ordinal;
    // Ordinals outside the table, such as 0 and 9999, give a null pointer.
    EXPECT_EQ(TvxGetProcByOrdinal(0), nullptr);
    EXPECT_EQ(TvxGetProcByOrdinal(9999), nullptr);

    int count = 0;
    const TvxOrdinalEntry* table = TvxOrdinalTable(&count);
    ASSERT_GT(count, 0);
    // Each entry's ordinal must be strictly greater than the one before it.
    for (int i = 1; i < count; ++i)
        EXPECT_LT(table[i - 1].ordinal, table[i].ordinal);
    // The pointer for ordinal 15 is cast back to DMMErrString's signature and called; it gives 13
    // for -3, as a direct call does.
    auto errString = reinterpret_cast<int (*)(int, char*, int)>(TvxGetProcByOrdinal(15));
    char buf[100] = {};
    EXPECT_EQ(errString(-3, buf, 100), 13);
}
