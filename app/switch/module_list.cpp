/*
 * Keeps the catalogue of switch and resistor modules: a compile-time table with one row per entry
 * 1..RLX_LAST_MODULE, copied by module_list into the global RLXmodules array at the same index,
 * after a header entry 0. usedRLXmodule selects the entry that other code reads; init_matrix and
 * read_module_sizes take its topology, kind, code and poles. find_module_entry searches only what
 * module_list has copied in, so module_list has to run before any lookup.
 */
#include "switch/module_list.h"

#include <array>
#include <cstring>

// Entry 0 is a header rather than a module; entry i mirrors kCatalogue[i - 1].
ModuleEntry RLXmodules[RLX_MODULE_ENTRIES];
// Starts at the header entry 0, which topology_of_module treats as having no topology.
int usedRLXmodule = 0;
// module_list sets this to entry 51.
int usedRLXsimulation_module = 0;

namespace {

// Each field is copied one-for-one into the ModuleEntry of the same index; text is held as
// pointers to literals and copied into fixed-size arrays.
struct CatalogueRow {
    const char* code;
    const char* description;
    const char* adapter;
    double adapterKOhm;
    // Selects the relay-number scheme in init_matrix. The digital I/O and resistor rows carry 0,
    // for which no matrix is built.
    int topology;
    // read_module_sizes derives AorB from this count.
    int poles;
    // read_module_sizes compares this text exactly to pick out the dual-bus variant.
    const char* kind;
    int noIsolation;
    int verified;
    // An empty initializer leaves all four values at 0.0.
    std::array<double, 4> contactValues;
    // Non-zero only on the "Res" rows.
    int resistorVariant;
};

// Entries 1..79, in catalogue order.
constexpr std::array<CatalogueRow, RLX_LAST_MODULE> kCatalogue{{
    {"KM-918-1", "32x SPDT", "KA-983", 500, 7, 1, "FormC", 1, 0, {0.3, 0.3, 0.3, 0.3}, 0},
    {"KM-241-1", "16x SPST", "KA-525", 300, 7, 1, "FormA", 1, 1, {}, 0},
    {"KM-241-2", "32x SPST", "KA-525", 300, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-477-1", "32 SPST", "KA-234", 740, 7, 1, "FormA", 1, 0, {}, 0},
    {"KM-990A-1", "50x SPST", "KA-129", 340, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-990A-2", "75x SPST", "KA-731", 320, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-990A-3", "100x SPST", "KA-499", 360, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-990-1", "50x SPST", "KA-488", 420, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-990-2", "75x SPST", "KA-428", 400, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-990-3", "100x SPST", "KA-381", 440, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-575-1", "48x SPDT", "KA-289", 560, 7, 1, "FormC", 1, 1, {0.1, 0, 0, 0}, 0},
    {"KM-575-2", "64x SPDT", "KA-627", 580, 7, 1, "FormC", 1, 1, {0.1, 0, 0, 0}, 0},
    {"KM-867-1", "50x SPST", "KA-605", 820, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-867-2", "100x SPST", "KA-499", 360, 7, 1, "FormA", 0, 1, {}, 0},
    {"KM-606-1", "64x SPDT", "KA-627", 580, 7, 1, "FormC", 1, 1, {0.1, 0, 0, 0}, 0},
    {"KM-697-1", "8x DPST", "KA-124", 390, 5, 2, "FormA", 0, 1, {}, 0},
    {"KM-451-1-S1", "10x SPST", "KA-933", 890, 7, 1, "FormA", 1, 1, {}, 0},
    {"KM-451-2", "10x DPST", "KA-580", 590, 7, 2, "FormA", 1, 1, {}, 0},
    {"KM-230-1", "32x Digital I/O open collector", "KA-261", 350, 0, 0, "Digital I/O", 0, 1, {}, 0},
    {"KM-777-1-x4", "MATRIX Dual 12x4 1 pole", "KA-259", 760, 11, 1, "Mtrx", 1, 0, {}, 0},
    {"KM-777-2-x4", "MATRIX Dual 12x4 2 pole", "KA-687", 410, 11, 2, "Mtrx", 1, 1, {}, 0},
    {"KM-821-1-x4", "MATRIX 24x4 1 pole", "KA-881", 620, 15, 1, "Mtrx", 1, 0, {}, 0},
    {"KM-821-2-x4", "MATRIX 24x4 2 pole", "KA-788", 450, 15, 2, "Mtrx", 1, 1, {}, 0},
    {"KM-966-1-x4", "MATRIX 32x4 2 pole", "KA-587", 740, 34, 2, "Mtrx", 1, 0, {}, 0},
    {"KM-578-1-x8", "MATRIX Dual 12x8 2 pole", "KA-222", 710, 11, 2, "Mtrx", 1, 0, {}, 0},
    {"KM-957-2-x4", "MATRIX 44x4 2 pole", "KA-127", 610, 26, 2, "Mtrx", 1, 1, {0, 0.3, 0.3, 0.3}, 0},
    {"KM-957-1-x4", "MATRIX 44x4 1 pole", "KA-229", 480, 21, 1, "Mtrx", 1, 1, {0, 1.2, 1.2, 1.2}, 0},
    {"KM-957-1-S-x4", "MATRIX 44x4 1 pole", "KA-229", 480, 21, 1, "Mtrx", 1, 1, {0, 1.2, 1.2, 1.2}, 0},
    {"KM-964-1-x8", "MATRIX 32x8 2 pole", "KA-617", 550, 33, 2, "Mtrx", 0, 0, {0, 0.6, 0.8, 0}, 0},
    {"KM-345A-1-x4", "MATRIX 64x4 2 pole", "KA-245", 510, 17, 2, "Mtrx", 0, 1, {}, 0},
    {"KM-712A-1-x4", "MATRIX Dual 32x4 2 pole", "KA-284", 530, 16, 2, "Mtrx", 0, 1, {}, 0},
    {"KM-829-1-x8", "MATRIX 55x8 1 pole", "KA-444", 460, 18, 1, "Mtrx", 0, 1, {0, 0.6, 0.6, 0.6}, 0},
    {"KM-557-1-x4", "MATRIX 132x4 1 pole", "KA-224", 540, 25, 1, "Mtrx", 1, 1, {0, 0, 0.8, 0}, 0},
    {"KM-707-1-x16", "MATRIX 33x16 1 pole", "KA-275", 520, 23, 1, "Mtrx", 1, 1, {}, 0},
    {"KM-399-1-x4", "MATRIX 20x4 1 pole", "KA-835", 640, 32, 1, "Mtrx", 1, 0, {}, 0},
    {"KM-398-1-M-x8", "KORA4 MATRIX 1 pole DUAL BUS", "KA-343", 380, 12, 1, "KORA -M", 0, 1, {}, 0},
    {"KM-398-1-x4", "KORA4 MATRIX 1 pole", "KA-984", 100, 9, 1, "KORA", 0, 1, {}, 0},
    {"KM-398-1-x8", "KORA4 MATRIX 1 pole", "KA-805", 120, 3, 1, "KORA", 0, 1, {}, 0},
    {"KM-398-1-x16", "KORA4 MATRIX 1 pole", "KA-683", 140, 24, 1, "KORA", 0, 1, {}, 0},
    {"KM-398-2-x4", "KORA8 MATRIX 1 pole", "KA-984", 100, 9, 1, "KORA", 0, 1, {}, 0},
    {"KM-398-2-x8", "KORA8 MATRIX 1 pole", "KA-805", 120, 3, 1, "KORA", 0, 1, {}, 0},
    {"KM-359-1-x8", "KORA4 MATRIX 1 pole", "KA-784A or B", 160, 13, 1, "KORA", 0, 1, {}, 0},
    {"KM-359-3-x8", "KORA8 MATRIX 1 pole", "KA-784A or B", 160, 13, 1, "KORA", 0, 1, {}, 0},
    {"KM-359-2-x8", "KORA4 MATRIX 2 pole", "KA-744A or B", 170, 13, 2, "KORA", 0, 1, {}, 0},
    {"KM-359-4-x8", "KORA8 MATRIX 2 pole", "KA-744A or B", 170, 13, 2, "KORA", 0, 1, {}, 0},
    {"KM-247-1-x4", "KORA4 MATRIX 1 pole", "KA-339", 200, 6, 1, "KORA", 0, 1, {}, 0},
    {"KM-247-1-x8", "KORA4 MATRIX 1 pole", "KA-556", 220, 1, 1, "KORA", 0, 1, {}, 0},
    {"KM-247-1-x16", "KORA4 MATRIX 1 pole", "KA-162", 240, 20, 1, "KORA", 1, 1, {}, 0},
    {"KM-247-2-x4", "KORA4 MATRIX 2 pole", "KA-380", 210, 8, 2, "KORA", 0, 1, {}, 0},
    {"KM-247-4-x4", "KORA8 MATRIX 2 pole", "KA-380", 210, 8, 2, "KORA", 0, 1, {}, 0},
    {"KM-247-2-x8", "KORA4 MATRIX 2 pole", "KA-104", 230, 1, 2, "KORA", 0, 1, {}, 0},
    {"KM-247A-2-d-x8", "KORA4 MATRIX 2 pole", "KA-104", 230, 1, 2, "KORA", 0, 1, {}, 0},
    {"KM-247-3-x8", "KORA8 MATRIX 1 pole", "KA-556", 220, 1, 1, "KORA", 0, 1, {}, 0},
    {"KM-474-1-x8", "SOLID STATE KORA2 MATRIX 1 pole", "KA-805", 120, 22, 1, "KORA", 0, 1, {0, 2, 4, 7}, 0},
    {"KM-328-1-x8", "2A KORA4 MATRIX 2 pole", "KA-426", 270, 2, 2, "KORA", 0, 1, {}, 0},
    {"KM-328-2-x8", "2A KORA8 MATRIX 2 pole", "KA-426", 270, 2, 2, "KORA", 0, 1, {}, 0},
    {"KM-992-1-x4", "2A KORA MATRIX 2 pole", "KA-272", 690, 31, 2, "KORA", 0, 0, {0, -0.3, -0.3, 0}, 0},
    {"KM-992-2-x4", "2A KORA MATRIX 2 pole", "KA-272", 690, 31, 2, "KORA", 0, 0, {0, -0.3, -0.3, 0}, 0},
    {"KM-621-1-10/8/2", "MUX 10 Banks 8 ch 2 pole", "KA-629", 630, 27, 2, "Mux", 1, 1, {}, 0},
    {"KM-621-1-20/4/2", "MUX 20 Banks 4 ch 2 pole", "KA-464", 650, 28, 2, "Mux", 1, 1, {}, 0},
    {"KM-848-1-D/16/2", "MUX Dual 16 ch 2 pole", "KA-721", 290, 4, 2, "Mux", 0, 1, {}, 0},
    {"KM-101-1", "MUX 16 ch 2 pole", "KA-503", 430, 10, 2, "Mux", 1, 1, {}, 0},
    {"KM-802-1", "MUX 10 ch 2 pole", "KA-513", 470, 14, 2, "Mux", 1, 1, {}, 0},
    {"KM-996A-1-99/2", "MUX 99 ch 2 pole", "KA-855", 330, 19, 2, "Mux", 0, 1, {}, 0},
    {"KM-996A-1-198/1", "MUX 198 ch 1 pole", "KA-414", 720, 30, 1, "Mux", 0, 1, {}, 0},
    {"KM-435-1", "8-Tributary Daisy Chain", "KA-905", 0.1462, 29, 2, "Tributary", 1, 0, {}, 0},
    {"KM-379-1", "16-Tributary Daisy Chain", "KA-905", 0.1534, 29, 2, "Tributary", 1, 1, {}, 0},
    {"KM-683-1-x4", "MATRIX 44x4 2 pole", "KA-127", 610, 26, 2, "Mtrx", 1, 1, {0, 0.3, 0.3, 0.3}, 0},
    {"KM-684-1-99/2", "MUX 99 ch 2 pole", "KA-855", 330, 19, 2, "Mux", 0, 0, {}, 0},
    {"KM-173-1", "Precision Resistor Card, 3 ch", "KM-913-1", 0, 0, 1, "Res", 0, 0, {}, 6},
    {"KM-765-1", "Precision Resistor Card, 2 ch (1.5-2.9k)", "KM-913-1", 0, 0, 1, "Res", 0, 0, {}, 4},
    {"KM-765-2", "Precision Resistor Card, 2 ch (10-36k)", "KM-913-1", 0, 0, 1, "Res", 0, 1, {}, 5},
    {"KM-958-1", "Precision Resistor Card, 18 ch", "KM-913-1", 0, 0, 1, "Res", 0, 1, {}, 2},
    {"KM-958-3", "Precision Resistor Card, 6 ch", "KM-913-1", 0, 0, 1, "Res", 0, 1, {}, 7},
    {"KM-958-4", "Precision Resistor Card, 6 ch", "KM-913-1", 0, 0, 1, "Res", 0, 1, {}, 8},
    {"KM-958-2", "Precision Resistor Card, 18 ch", "KM-913-1", 0, 0, 1, "Res", 0, 0, {}, 3},
    {"KM-555-1", "Precision Resistor Card, 18 ch", "KM-913-2", 0, 0, 1, "Res", 0, 1, {}, 9},
    {"KM-555-2", "Precision Resistor Card, 9 ch", "KM-913-2", 0, 0, 1, "Res", 0, 1, {}, 1},
    {"KM-555-3", "Precision Resistor Card, 6 ch", "KM-913-2", 0, 0, 1, "Res", 0, 1, {}, 10},
}};

// Copies at most N-1 characters and always terminates, so a longer catalogue text is cut to fit
// the field.
template <std::size_t N> void copy_text(char (&target)[N], const char* text) {
    std::strncpy(target, text, N - 1);
    target[N - 1] = '\0';
}

} // namespace

// Rebuilds every entry from scratch, so calling it again yields the same contents.
void module_list() {
    // Value-initializing each entry first gives fields that CatalogueRow does not cover their
    // default values.
    RLXmodules[0] = ModuleEntry{};
    copy_text(RLXmodules[0].description, "Last Update: Version 2.4.2 August 2013");
    // Entry 0's poles field holds a count derived from RLX_LAST_MODULE, not a pole count.
    RLXmodules[0].poles = RLX_LAST_MODULE - 1;
    for (int i = 1; i <= RLX_LAST_MODULE; ++i) {
        // The catalogue index is the entry number minus one.
        const CatalogueRow& row = kCatalogue[i - 1];
        ModuleEntry& e = RLXmodules[i];
        e = ModuleEntry{};
        copy_text(e.code, row.code);
        copy_text(e.description, row.description);
        copy_text(e.adapter, row.adapter);
        e.adapterKOhm = row.adapterKOhm;
        e.topology = row.topology;
        e.poles = row.poles;
        copy_text(e.kind, row.kind);
        e.noIsolation = row.noIsolation;
        for (int k = 0; k < 4; ++k)
            e.contactValues[k] = row.contactValues[k];
        e.verified = row.verified;
        e.resistorVariant = row.resistorVariant;
    }
    // Overwritten on each call, so any earlier choice is reset to entry 51.
    usedRLXsimulation_module = 51;
}

// Substring match on the code: a search text contained in several codes returns the lowest
// matching index at or after `from`, and a caller can continue by passing the previous result + 1.
// A null or empty text and no match both return 0, the header index.
int find_module_entry(const char* model, int from) {
    if (model == nullptr || *model == '\0') return 0;
    // A `from` below 1 is raised to 1, so the header entry is never matched.
    for (int i = from < 1 ? 1 : from; i <= RLX_LAST_MODULE; ++i)
        if (std::strstr(RLXmodules[i].code, model) != nullptr) return i;
    return 0;
}
