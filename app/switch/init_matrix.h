// The relay matrix of the module under test (its sizes and family flags are in
// exec/shared_state.h): the relay numbers (K numbers) of every crosspoint and isolation relay, the result
// flags of the tests, and the relay-name table of the Tributary modules.
#pragma once

#include <string>

#include "exec/shared_state.h"

// ---- relay matrix -------------------------------------------------------------------------------

struct MatrixCell {
    int flags;  // test result flags (1 FAILCLOSED, 2 FAILOPEN, 4 PASSCLOSED, 8 PASSOPEN, 16 WELDED)
    int relay;  // relay number K, 0 = no relay
    int flags2; // crosspoint: 1 shows an R after the number; row 0: flags of the second isolation relay
    int relay2; // row 0: second isolation relay of the Y line (topology 31)
};

// [DC 0..20][Y 0..16][X 0..528]; index 0 is no line, row 0 holds the isolation relays (column =
// the Y line).
inline constexpr int MATRIX_PLANES = 21, MATRIX_ROWS = 17, MATRIX_COLUMNS = 529;
inline constexpr int MATRIX_MAX_DC = MATRIX_PLANES - 1; // 20
inline constexpr int MATRIX_MAX_Y = MATRIX_ROWS - 1;    // 16
inline constexpr int MATRIX_MAX_X = MATRIX_COLUMNS - 1; // 528
extern MatrixCell MATRIX[MATRIX_PLANES][MATRIX_ROWS][MATRIX_COLUMNS];

// ---- Tributary tests ----------------------------------------------------------------------------

inline constexpr int TRIB_TESTS = 7; // 0 combined, 1-3 long, 4-5 quick, 6 data in/out
inline constexpr int TRIB_SUBS = 5;  // sub-units 1..5
inline constexpr int TRIB_CHANNELS = 16;
inline constexpr int TRIB_GROUPS = 8; // channel groups 1..8 (channels 2g-1, 2g)
inline constexpr int TRIB_TEXT = 50;

struct TributaryStep {
    int channel;    // channel to close on this sub-unit, 0 = no step
    double nominal; // resistance after closing it; 1e35 = must stay open; -1.0 = not measured
};

struct TributaryRecord {
    char name[TRIB_GROUPS + 1][TRIB_TEXT];                       // [g], g = 1..8
    TributaryStep step[TRIB_SUBS + 1];                           // [s], s = 1..5
    int verdict[TRIB_SUBS + 1][TRIB_CHANNELS + 1];               // -1 untested, 1 PASS, 0 FAIL
    int groupVerdict[TRIB_GROUPS + 1];                           // 0 failed, 1 passed
    char relayName[TRIB_SUBS + 1][TRIB_CHANNELS + 1][TRIB_TEXT]; // record 0 only: [s][channel]
};
extern TributaryRecord tributary[TRIB_TESTS];

// ---- functions ----------------------------------------------------------------------------------

// Clears MATRIX and fills the relay numbers for the topology of catalogue entry usedRLXmodule
// (Tributary modules: the tributary table instead). A configuration that does not fit MATRIX is
// refused with the popup "Init Matrix" and nothing beyond the clearing is written.
void init_matrix();

// Why the current configuration (MAX_X, MAX_Y, MAX_DC, MAX_SUB and the topology) does not fit
// MATRIX or the Tributary table; empty when it fits. The instrument start-up refuses such a module.
std::string matrix_limits_error();

// Reads the sizes of the open module through the switch driver into the configuration globals
// (daughter-card count, sub-units, MAX_X/MAX_Y/MAX_DC, isMUX, isDUAL, is992, AorB), for catalogue
// entry usedRLXmodule. `subunitText` receives the "SubUnit %i:%s\nrows:%i   columns:%i \n" lines
// and `koraLine` the KORA configuration line (empty for other modules). Returns the first driver
// status that was not 0 (the sizes read so far stay), else 0.
int read_module_sizes(int handle, std::string* subunitText, std::string* koraLine);

// The name of a sub-unit type code for the start-up text ("Standard Matrix", ...).
const char* subunit_type_name(int type);

// Callback of the main panel's KORA check box: enables the daughter-card count when checked.
int is_KORA(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
