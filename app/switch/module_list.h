// The catalogue of the switch module models the program knows, and the lookup by model text.
#pragma once

// One catalogue entry. Fields an entry does not set are zero or empty.
struct ModuleEntry {
    char code[20];           // model code with variant tags, matched by substring
    char description[75];    // shown in the Module List and console lines
    char adapter[25];        // part number of the self-test adapter
    double adapterKOhm;      // adapter check resistor in kilohm (Tributary: ohms used by its tests)
    int topology;            // matrix configuration code (init_matrix)
    int poles;               // poles per switch; entry 0: number of the last entry minus one
    char kind[15];           // "FormA", "FormC", "Digital I/O", "Mtrx", "KORA", "KORA -M", "Mux", ...
    int noIsolation;         // 1 = no isolation relays fitted
    double contactValues[4]; // module offsets of the 1, 2, 4 and 8 contact limits
    int verified;            // 1 = verified with hardware
    int resistorVariant;     // programmable resistor card variant 1..10, else 0
};

inline constexpr int RLX_MODULE_ENTRIES = 80; // entry 0 is the heading, models are 1..79
inline constexpr int RLX_LAST_MODULE = 79;

extern ModuleEntry RLXmodules[RLX_MODULE_ENTRIES];
// Catalogue entry of the module under test, and the one the simulation mode uses (51).
extern int usedRLXmodule;
extern int usedRLXsimulation_module;

// Writes every catalogue entry into RLXmodules and sets usedRLXsimulation_module.
void module_list();

// The first entry from `from` up to 79 whose code contains `model` (substring match), or 0.
// An empty or missing model text matches nothing.
int find_module_entry(const char* model, int from = 1);
