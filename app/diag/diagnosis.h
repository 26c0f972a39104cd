// Consistency-based diagnosis over every verdict of a run: which single faulty relays (stuck
// open or with a high contact, welded) explain every verdict at once, against the module's wiring
// and its adapter; pairs, within bounds, when no single relay does. The verdicts of the relay
// tests stay as they are; this only classifies the relays.
#pragma once

#include <cstddef>
#include <vector>

#include "diag/wiring.h"
#include "exec/run_record.h"

// What one hypothesis says of a relay.
enum class FaultMode : std::uint8_t { OpenOrHigh, Welded };

struct Hypothesis {
    int relay = 0; // in Network::relays
    FaultMode mode = FaultMode::OpenOrHigh;
    bool operator==(const Hypothesis&) const = default;
};

struct DiagnosisResult {
    bool failures = false;                             // some judged reading failed
    bool explained = false;                            // an explanation was found (or nothing failed)
    std::vector<std::vector<Hypothesis>> explanations; // each one relay, or a pair
    std::vector<RelayDiagnosis> relays;                // every relay of the network, in network order
};

struct DiagnosisLimits {
    std::size_t max_explanations = 64; // beyond this many the pairs are not listed further
    std::size_t max_evidence = 12;     // deciding verdicts kept per relay
    double isolation = 0;              // a failed closed reading this far above its limit read open
    // Two readings a single relay's command tells apart differ when they part by more than this
    // share of the larger and this many ohms: that relay switched, it is not welded.
    double switch_share = 0.1;
    double switch_floor = 0.01;
};

DiagnosisResult diagnose(const RunRecord& run, const Network& net, const DiagnosisLimits& limits = {});
