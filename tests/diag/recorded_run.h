// The relay steps run as a run of the program records them (begin, every step, end), without
// the run control's panel: what the diagnosis and the run record see of a real run.
#pragma once

#include <vector>

#include "exec/run_record.h"

// Runs the registered steps `steps` in order inside one recorded run; returns the record.
const RunRecord& recorded_run(const std::vector<const char*>& steps);
