#include "switch/close_instruments.h"

#include <algorithm>

#include "dmm/all_dmm_functions.h"
#include "exec/fault_map.h"
#include "exec/ruv_sup.h"
#include "exec/step_registry.h"
#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/relay_commands.h"

int close_instruments() {
    int result = 2;
    begin_border("Close Instruments");
    ReturnMessage("close QVSW cards...");
    fault_map_keep();
    if (qvsw_initialized) {
        qvsw_status = qvsw_reset(qvsw_handle);
        qvsw_status = qvsw_close(qvsw_handle);
        qvsw_initialized = 0;
        relay_commands_forget();
        result = 1;
        ReturnMessage(" done");
    }
    // Clear the verdicts of the module just tested; the relay numbers stay. The sizes are clamped
    // to the grid, whatever a failed start-up left in them.
    const int dcs = std::clamp(MAX_DC, 0, MATRIX_MAX_DC);
    const int ys = std::clamp(MAX_Y, 0, MATRIX_MAX_Y);
    const int xs = std::clamp(MAX_X, 0, MATRIX_MAX_X);
    for (int d = 1; d <= dcs; ++d) {
        for (int y = 1; y <= ys; ++y) {
            for (int x = 1; x <= xs; ++x)
                MATRIX[d][y][x].flags = MATRIX[d][y][x].flags2 = 0;
            MATRIX[d][0][y].flags = MATRIX[d][0][y].flags2 = 0;
        }
    }
    if (dmm_initialized) {
        ReturnMessage("\nclose DMM...");
        const int status = close_DMM(nDmm);
        // close_DMM speaks each kind's own language: the simulated DMM's 0 means closed, and the
        // hand held DMM has nothing to close (2). The step reports what really happened.
        const bool closed = status == 1 || (selectedDMM == DMM_KIND_SIMULATE && status == 0) ||
                            selectedDMM == DMM_KIND_HANDHELD;
        result = closed ? 1 : 2;
        dmm_initialized = 0;
        ReturnMessage(" done\n");
    }
    end_border("Close Instruments");
    return result;
}
REGISTER_STEP(close_instruments);
