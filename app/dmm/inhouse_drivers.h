// The in-house DMM card drivers as the program imports them: by ordinal, through each library's
// ordinal table (tolvex for the KD-837, tolwrap for the KD-473), both loaded with the program.
#pragma once

struct TvxImports {
    int (*DMMInit)(int, const char*);
    int (*DMMSetAperture)(int, int);
    int (*DMMGetAperture)(int, double*);
    int (*DMMSetFuncRange)(int, int);
    int (*DMMRead)(int, double*);
    int (*DMMSetAutoRange)(int, int);
    int (*DMMErrString)(int, char*, int);
    int (*DMMGetType)(int);
    int (*DMMGetID)(int);
    int (*DMMGetVer)(int, double*);
    int (*DMMTerminate)(int);
};

struct TwImports {
    int (*DMMInit)(int, const char*);
    int (*DMMSetRate)(int, int);
    int (*DMMGetRate)(int, double*);
    int (*DMMSetFunction)(int, int);
    int (*DMMSetFuncRange)(int, int);
    int (*DMMRead)(int, double*);
    int (*DMMSetAutoRange)(int, int);
    int (*DMMErrString)(int, char*, int);
    int (*DMMGetType)(int);
    int (*DMMGetID)(int);
    int (*DMMGetVer)(int, double*);
    int (*DMMTerminate)(int);
};

// The imports, resolved on first use. The drivers' message boxes are shown as the program's own
// popups from then on. Every call goes through these tables, so a test may put a stand-in for one
// driver function in its slot.
TvxImports& tvx_imports();
TwImports& tw_imports();

// The DMM number of DMM_resource: the decimal number it begins with (blanks skipped); -1 when it
// begins with none.
int inhouse_dmm_number();
