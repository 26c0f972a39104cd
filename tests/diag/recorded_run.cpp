/*
 * Runs the named steps as one recorded run and returns the record it leaves.
 */
#include "recorded_run.h"

#include "exec/ruv_eng.h"
#include "exec/step_registry.h"

const RunRecord& recorded_run(const std::vector<const char*>& steps) {
    isRunning = 1;
    run_record_begin();
    for (const char* name : steps) {
        run_record_step_begin(name, name, 1);
        const StepFunction fn = find_step(name);
        // A name with no registered step is recorded as ending with status 2, and nothing is run
        // for it.
        run_record_step_end(fn ? fn() : 2);
    }
    run_record_end(false, 0.0);
    isRunning = 0;
    return LastRunRecord;
}
