/*
 * Holds the fixed catalogue of module models and resistor card variants as constexpr tables and
 * answers lookups on them. A code is found by exact match, while the identification text a card
 * reports is derived from its code by stripping the tags the operator's selection adds back.
 * Turning a reported text back into models runs that derivation over the whole catalogue, so
 * several models can answer one text. Resistor models carry a 1-based variant number that selects
 * an entry of the variant table.
 */
#include "models.h"

#include <array>

namespace qvbench {

namespace {

using F = Family;

// Entries follow HwModel's field order, and catalogue order is the order in which models_reporting
// returns matches. Adding a model means raising the array bound to the new entry count.
constexpr std::array<HwModel, 79> kModels{{
    {"KM-918-1", F::FormC, 1, 500, 1, 1, 32, 0},
    {"KM-241-1", F::Uncommitted, 1, 300, 1, 1, 16, 0},
    {"KM-241-2", F::Uncommitted, 1, 300, 1, 1, 32, 0},
    {"KM-477-1", F::Uncommitted, 1, 740, 1, 1, 32, 0},
    {"KM-990A-1", F::Uncommitted, 1, 340, 1, 1, 50, 0},
    {"KM-990A-2", F::Uncommitted, 1, 320, 1, 1, 75, 0},
    {"KM-990A-3", F::Uncommitted, 1, 360, 1, 1, 100, 0},
    {"KM-990-1", F::Uncommitted, 1, 420, 1, 1, 50, 0},
    {"KM-990-2", F::Uncommitted, 1, 400, 1, 1, 75, 0},
    {"KM-990-3", F::Uncommitted, 1, 440, 1, 1, 100, 0},
    {"KM-575-1", F::FormC, 1, 560, 1, 1, 48, 0},
    {"KM-575-2", F::FormC, 1, 580, 1, 1, 64, 0},
    {"KM-867-1", F::Uncommitted, 1, 820, 1, 1, 50, 0},
    {"KM-867-2", F::Uncommitted, 1, 360, 1, 1, 100, 0},
    {"KM-606-1", F::FormC, 1, 580, 1, 1, 64, 0},
    {"KM-697-1", F::Uncommitted, 2, 390, 1, 1, 8, 0},
    {"KM-451-1-S1", F::Uncommitted, 1, 890, 1, 1, 10, 0},
    {"KM-451-2", F::Uncommitted, 2, 590, 1, 1, 10, 0},
    {"KM-230-1", F::Digital, 1, 350, 1, 1, 32, 0},
    {"KM-777-1-x4", F::Matrix, 1, 760, 2, 4, 12, 0},
    {"KM-777-2-x4", F::Matrix, 2, 410, 2, 4, 12, 0},
    {"KM-821-1-x4", F::Matrix, 1, 620, 1, 4, 24, 0},
    {"KM-821-2-x4", F::Matrix, 2, 450, 1, 4, 24, 0},
    {"KM-966-1-x4", F::Matrix, 2, 740, 1, 4, 32, 0},
    {"KM-578-1-x8", F::Matrix, 2, 710, 2, 8, 12, 0},
    {"KM-957-2-x4", F::Matrix, 2, 610, 1, 4, 44, 0},
    {"KM-957-1-x4", F::Matrix, 1, 480, 1, 4, 44, 0},
    {"KM-957-1-S-x4", F::Matrix, 1, 480, 1, 4, 44, 0},
    {"KM-964-1-x8", F::Matrix, 2, 550, 1, 8, 32, 0},
    {"KM-345A-1-x4", F::Matrix, 2, 510, 1, 4, 64, 0},
    {"KM-712A-1-x4", F::Matrix, 2, 530, 2, 4, 32, 0},
    {"KM-829-1-x8", F::Matrix, 1, 460, 1, 8, 55, 0},
    {"KM-557-1-x4", F::Matrix, 1, 540, 1, 4, 132, 0},
    {"KM-707-1-x16", F::Matrix, 1, 520, 1, 16, 33, 0},
    {"KM-399-1-x4", F::Matrix, 1, 640, 1, 4, 20, 0},
    {"KM-398-1-M-x8", F::KoraDual, 1, 380, 1, 8, 46, 0},
    {"KM-398-1-x4", F::Kora, 1, 100, 1, 4, 92, 0},
    {"KM-398-1-x8", F::Kora, 1, 120, 1, 8, 46, 0},
    {"KM-398-1-x16", F::Kora, 1, 140, 1, 16, 23, 0},
    {"KM-398-2-x4", F::Kora, 1, 100, 1, 4, 92, 0},
    {"KM-398-2-x8", F::Kora, 1, 120, 1, 8, 46, 0},
    {"KM-359-1-x8", F::Kora, 1, 160, 1, 8, 30, 0},
    {"KM-359-3-x8", F::Kora, 1, 160, 1, 8, 30, 0},
    {"KM-359-2-x8", F::Kora, 2, 170, 1, 8, 30, 0},
    {"KM-359-4-x8", F::Kora, 2, 170, 1, 8, 30, 0},
    {"KM-247-1-x4", F::Kora, 1, 200, 1, 4, 44, 0},
    {"KM-247-1-x8", F::Kora, 1, 220, 1, 8, 22, 0},
    {"KM-247-1-x16", F::Kora, 1, 240, 1, 16, 11, 1},
    {"KM-247-2-x4", F::Kora, 2, 210, 1, 4, 44, 0},
    {"KM-247-4-x4", F::Kora, 2, 210, 1, 4, 44, 0},
    {"KM-247-2-x8", F::Kora, 2, 230, 1, 8, 22, 0},
    {"KM-247A-2-d-x8", F::Kora, 2, 230, 1, 8, 22, 0},
    {"KM-247-3-x8", F::Kora, 1, 220, 1, 8, 22, 0},
    {"KM-474-1-x8", F::Kora, 1, 120, 1, 8, 32, 0},
    {"KM-328-1-x8", F::Kora, 2, 270, 1, 8, 24, 0},
    {"KM-328-2-x8", F::Kora, 2, 270, 1, 8, 24, 0},
    {"KM-992-1-x4", F::Kora992, 2, 690, 1, 4, 55, 0},
    {"KM-992-2-x4", F::Kora992, 2, 690, 1, 4, 55, 0},
    {"KM-621-1-10/8/2", F::Mux, 2, 630, 10, 1, 8, 0},
    {"KM-621-1-20/4/2", F::Mux, 2, 650, 20, 1, 4, 0},
    {"KM-848-1-D/16/2", F::Mux, 2, 290, 2, 1, 16, 0},
    {"KM-101-1", F::Mux, 2, 430, 1, 1, 16, 0},
    {"KM-802-1", F::Mux, 2, 470, 1, 1, 10, 0},
    {"KM-996A-1-99/2", F::Mux, 2, 330, 1, 1, 99, 0},
    {"KM-996A-1-198/1", F::Mux, 1, 720, 1, 1, 198, 0},
    {"KM-435-1", F::Tributary, 2, 0, 5, 1, 8, 0},
    {"KM-379-1", F::Tributary, 2, 0, 5, 1, 16, 0},
    {"KM-683-1-x4", F::Matrix, 2, 610, 1, 4, 44, 0},
    {"KM-684-1-99/2", F::Mux, 2, 330, 1, 1, 99, 0},
    {"KM-173-1", F::Resistor, 1, 0, 1, 1, 1, 6},
    {"KM-765-1", F::Resistor, 1, 0, 1, 1, 1, 4},
    {"KM-765-2", F::Resistor, 1, 0, 1, 1, 1, 5},
    {"KM-958-1", F::Resistor, 1, 0, 1, 1, 1, 2},
    {"KM-958-3", F::Resistor, 1, 0, 1, 1, 1, 7},
    {"KM-958-4", F::Resistor, 1, 0, 1, 1, 1, 8},
    {"KM-958-2", F::Resistor, 1, 0, 1, 1, 1, 3},
    {"KM-555-1", F::Resistor, 1, 0, 1, 1, 1, 9},
    {"KM-555-2", F::Resistor, 1, 0, 1, 1, 1, 1},
    {"KM-555-3", F::Resistor, 1, 0, 1, 1, 1, 10},
}};

// Entry k - 1 is variant k, the number a Resistor model carries in HwModel::variant. Fields follow
// ResistorVariant's order.
constexpr std::array<ResistorVariant, 10> kVariants{{
    {9, 0, 18, 2.0, 13500.0, 0.2, 0.25},
    {18, 20, 30, 90.0, 250.0, 0.1, 0.0},
    {6, 8, 30, 900.0, 2500.0, 0.1, 0.0},
    {2, 3, 47, 1.5, 2900.0, 0.08, 0.07},
    {2, 3, 47, 10.0, 36000.0, 0.08, 0.07},
    {3, 5, 45, 90.0, 8000.0, 0.1, 0.0},
    {6, 8, 30, 90.0, 250.0, 0.1, 0.0},
    {6, 8, 30, 900.0, 2500.0, 0.1, 0.0},
    {18, 0, 10, 1.0, 230.0, 0.2, 1.0},
    {6, 0, 26, 3.0, 1500000.0, 0.2, 0.125},
}};

// substr clamps to the string's length, so a string shorter than the prefix compares unequal
// instead of throwing.
bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

// Linear scan with case-sensitive exact comparison; a prefix or near match is not accepted.
const HwModel* find_model(std::string_view code) {
    for (const auto& m : kModels)
        if (code == m.code) return &m;
    return nullptr;
}

// Worked examples: "KM-247-2-x8" gives "KM-247-2", "KM-345A-1-x4" gives "KM-345A-1" and then
// "KM-345-1", and "KM-996A-1-198/1" gives "KM-996A-1" and then "KM-996-1". Other codes pass
// through unchanged.
std::string reported_model(const HwModel& model) {
    std::string s = model.code;
    bool matrix = model.family == Family::Matrix || model.family == Family::Kora ||
                  model.family == Family::KoraDual || model.family == Family::Kora992;
    if (matrix) {
        // rfind takes the last "-x", so "KM-957-1-S-x4" keeps its S and becomes "KM-957-1-S".
        auto tag = s.rfind("-x");
        if (tag != std::string::npos) s.erase(tag);
    }
    // Cuts at the last dash, so "KM-621-1-10/8/2" and "KM-621-1-20/4/2" both report "KM-621-1".
    if (starts_with(s, "KM-621-1-") || starts_with(s, "KM-996A-1-")) s.erase(s.rfind('-'));
    // Index 6 is the A in each of these prefixes, so "KM-990A-1" reports "KM-990-1", the same text
    // as KM-990-1 itself.
    for (std::string_view family : {"KM-990A", "KM-345A", "KM-712A", "KM-996A"})
        if (starts_with(s, family)) s.erase(6, 1);
    return s;
}

// Runs reported_model over every entry on each call. The result is empty when no model reports the
// text.
std::vector<const HwModel*> models_reporting(std::string_view text) {
    std::vector<const HwModel*> found;
    for (const auto& m : kModels)
        if (reported_model(m) == text) found.push_back(&m);
    return found;
}

// Variant numbers are 1-based; 0, negatives and numbers past the table give nullptr.
const ResistorVariant* resistor_variant(int variant) {
    return variant >= 1 && variant <= static_cast<int>(kVariants.size()) ? &kVariants[variant - 1] : nullptr;
}

} // namespace qvbench
