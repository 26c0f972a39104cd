// The diagnosis observes the run record: at the end of a run it classifies every relay of the
// module under test from all verdicts of the run, before history and the reports look.
#include "diag/diagnosis.h"
#include "exec/param_setup.h"
#include "exec/run_record.h"
#include "exec/shared_state.h"

namespace {

void diagnose_run(RunRecord& run) {
    run.diagnosed = false;
    run.diagnosis.clear();
    const Network net = network_under_test();
    if (net.family == ModuleFamily::None || run.readings.empty()) return;
    DiagnosisLimits limits;
    limits.isolation = MIN_RISOL[AorB == 1 ? 1 : 0];
    DiagnosisResult result = diagnose(run, net, limits);
    // Verdicts no explanation of one or two faulty relays can account for: the classes of the
    // relay tests' flags stay.
    if (!result.explained) return;
    run.diagnosis = std::move(result.relays);
    run.diagnosed = true;
}

const RunObserverRegistration diagnosis_observer{{"diagnosis", kObserveDiagnosis, nullptr, diagnose_run}};

} // namespace
