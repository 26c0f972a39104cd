// The switch module models the bench can hold: their hardware facts (family, poles, default
// sizes, the self-test adapter's identification resistor), as the cards and adapters are built.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvbench {

enum class Family { Uncommitted, FormC, Digital, Matrix, Kora, KoraDual, Kora992, Mux, Tributary, Resistor };

struct HwModel {
    const char* code;
    Family family;
    int poles;
    double adapterKOhm; // identification resistor of the self-test adapter (0: none)
    int banks;          // matrix and multiplexer banks (sub-units); 1 otherwise
    int rows;           // matrix rows; 1 for channel modules
    int columns;        // matrix columns, columns per daughter card (KORA) or channels
    int variant;        // resistor card variant; 1 = KORA without isolation relays
};

// The model with exactly this code, or nullptr.
const HwModel* find_model(std::string_view code);

// The model text the card reports in its identification: the code without what the operator's
// selection adds back (the -xN row tag of a matrix, the A of the A versions, the bank layout
// tags of the KM-621-1 and KM-996A-1).
std::string reported_model(const HwModel& model);

// The models whose identification reports `text` (several for the row tags of a matrix and for
// the A versions), in catalogue order.
std::vector<const HwModel*> models_reporting(std::string_view text);

// Programmable resistor card variants (hardware facts of their channels).
struct ResistorVariant {
    int channels;
    int routingSub; // sub-unit whose channel 3c-2 routes channel c to the DMM; 0 = none
    int calPoints;  // calibration points per channel
    double minOhms, maxOhms;
    double accuracyPercent, accuracyOhms;
};
const ResistorVariant* resistor_variant(int variant);

} // namespace qvbench
