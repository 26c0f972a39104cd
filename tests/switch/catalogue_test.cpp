// The module catalogue: its entries and the lookup by model text.
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"

namespace {

// Reads fixed positions of RLXmodules after module_list() has filled it; entry 0 is not a module,
// as it carries a description and an empty code.
TEST(Catalogue, EntriesAsListed) {
    // module_list() runs in every test that reads the catalogue, so the tests do not depend on
    // which one runs first.
    module_list();
    EXPECT_STREQ(RLXmodules[0].description, "Last Update: Version 2.4.2 August 2013");
    EXPECT_EQ(RLXmodules[0].poles, 78);
    EXPECT_STREQ(RLXmodules[0].code, "");
    // Building the list also sets the simulation module, and that module is entry 51 (KM-247-2-x8
    // in the table below).
    EXPECT_EQ(usedRLXsimulation_module, 51);
    // One Row per sampled index: kohm is compared with adapterKOhm and contact1 with
    // contactValues[0], field by field.
    struct Row {
        int index;
        const char* code;
        const char* adapter;
        double kohm;
        int topology, poles;
        const char* kind;
        int noIsolation, verified, variant;
        double contact1;
    };
    const Row rows[] = {
        {1, "KM-918-1", "KA-983", 500, 7, 1, "FormC", 1, 0, 0, 0.3},
        {19, "KM-230-1", "KA-261", 350, 0, 0, "Digital I/O", 0, 1, 0, 0},
        {36, "KM-398-1-M-x8", "KA-343", 380, 12, 1, "KORA -M", 0, 1, 0, 0},
        {42, "KM-359-1-x8", "KA-784A or B", 160, 13, 1, "KORA", 0, 1, 0, 0},
        {51, "KM-247-2-x8", "KA-104", 230, 1, 2, "KORA", 0, 1, 0, 0},
        {57, "KM-992-1-x4", "KA-272", 690, 31, 2, "KORA", 0, 0, 0, 0},
        {65, "KM-996A-1-198/1", "KA-414", 720, 30, 1, "Mux", 0, 1, 0, 0},
        {66, "KM-435-1", "KA-905", 0.1462, 29, 2, "Tributary", 1, 0, 0, 0},
        {79, "KM-555-3", "KM-913-2", 0, 0, 1, "Res", 0, 1, 10, 0},
    };
    for (const auto& r : rows) {
        const ModuleEntry& e = RLXmodules[r.index];
        // The index goes into any failure message, so a mismatch names its row.
        SCOPED_TRACE(r.index);
        EXPECT_STREQ(e.code, r.code);
        EXPECT_STREQ(e.adapter, r.adapter);
        EXPECT_DOUBLE_EQ(e.adapterKOhm, r.kohm);
        EXPECT_EQ(e.topology, r.topology);
        EXPECT_EQ(e.poles, r.poles);
        EXPECT_STREQ(e.kind, r.kind);
        EXPECT_EQ(e.noIsolation, r.noIsolation);
        EXPECT_EQ(e.verified, r.verified);
        EXPECT_EQ(e.resistorVariant, r.variant);
        EXPECT_DOUBLE_EQ(e.contactValues[0], r.contact1);
    }
    // Entries 54 and 71 are checked apart because Row carries neither the description nor a later
    // contact value.
    EXPECT_STREQ(RLXmodules[54].description, "SOLID STATE KORA2 MATRIX 1 pole");
    EXPECT_DOUBLE_EQ(RLXmodules[54].contactValues[3], 7.0);
    EXPECT_STREQ(RLXmodules[71].description, "Precision Resistor Card, 2 ch (1.5-2.9k)");
    // The count holds only while indices 1..RLX_LAST_MODULE give 79 distinct codes, so adding or
    // duplicating an entry breaks it.
    std::set<std::string> codes;
    for (int i = 1; i <= RLX_LAST_MODULE; ++i)
        codes.insert(RLXmodules[i].code);
    EXPECT_EQ(codes.size(), 79u) << "every model code is listed once";
}

// find_module_entry returns the first entry at or after an optional start index whose code
// contains the text, and 0 for no hit.
TEST(Catalogue, SubstringLookup) {
    module_list();
    EXPECT_EQ(find_module_entry("KM-990-1"), 8) << "the A version's code does not contain it";
    EXPECT_EQ(find_module_entry("KM-990A-1"), 5);
    EXPECT_EQ(find_module_entry("KM-996A-1"), 64);
    // With the search starting at 65, entry 64 is passed over and the next code containing
    // KM-996A-1 is found.
    EXPECT_EQ(find_module_entry("KM-996A-1", 65), 65);
    EXPECT_EQ(find_module_entry(""), 0);
    EXPECT_EQ(find_module_entry(nullptr), 0);
    EXPECT_EQ(find_module_entry("KM-999"), 0);

    // check_module_channels chooses among entries sharing the model text by MAX_X: 198 moves to
    // entry 65 (KM-996A-1-198/1), 99 keeps 64, and 50 fits neither.
    MAX_X = 198;
    EXPECT_EQ(check_module_channels("KM-996A-1", lookup_module("KM-996A-1")), 65);
    MAX_X = 99;
    EXPECT_EQ(check_module_channels("KM-996A-1", lookup_module("KM-996A-1")), 64);
    MAX_X = 50;
    EXPECT_EQ(check_module_channels("KM-996A-1", 64), 0) << "no entry for 50 channels";

    // lookup_module records the hit in usedRLXmodule and sets the kind flags isKORA, isMATRIX,
    // isTRIBUTARY and isRcard from it.
    EXPECT_EQ(lookup_module("KM-247-2-x8"), 51);
    EXPECT_EQ(usedRLXmodule, 51);
    EXPECT_EQ(isKORA, 1);
    EXPECT_EQ(isMATRIX, 0);
    EXPECT_EQ(lookup_module("KM-957-1-x4"), 27);
    EXPECT_EQ(isKORA, 0);
    EXPECT_EQ(isMATRIX, 1);
    EXPECT_EQ(lookup_module("KM-379-1"), 67);
    EXPECT_EQ(isTRIBUTARY, 1);
    EXPECT_EQ(lookup_module("KM-958-3"), 74);
    EXPECT_EQ(isRcard, 1);
    EXPECT_EQ(lookup_module("KM-000"), 0);
    EXPECT_EQ(usedRLXmodule, 74) << "a miss leaves the module in use";
    EXPECT_EQ(isRcard, 0) << "but not its kind";
    // Selecting a KORA module again shows that a miss clears isKORA as well, not only isRcard.
    lookup_module("KM-247-2-x8");
    EXPECT_EQ(lookup_module("KM-000"), 0);
    EXPECT_EQ(isKORA, 0);
}

} // namespace
