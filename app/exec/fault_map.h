// The fault map as data: every relay of the module under test with its result flags, the class
// the relay tests give it and the reading that decided it. The relay tests own MATRIX and
// register the provider; the executive draws and reports what it hands over.
#pragma once

#include <string>
#include <vector>

enum class RelayClass {
    Untested,    // no check reached it
    Functional,  // passed closed and open
    StuckOpen,   // failed closed, the path did not close at all
    StuckClosed, // welded, or the path conducted while it had to be open
    HighContact, // failed closed with a reading above the contact limit
    Unverified,  // tested, nothing failed, but not both checks passed
    Suspect,     // one of several relays that each would explain the failed verdicts
    Drifting,    // passes, but its readings move towards a limit over the module's runs
};
const char* relay_class_name(RelayClass c); // "untested", "functional", "stuck open", ...
// The picture's colours tell failed open apart from welded, which share a class.
enum class RelayShade {
    Untested,
    Passed,
    FailedClosed,
    FailedOpen,
    Welded,
    HighContact,
    Unverified,
    Suspect,
    Drifting
};
const char* relay_shade_name(RelayShade s);
int relay_shade_colour(RelayShade s); // 0xRRGGBB
// Every shade in the order the pictures' legends list them.
const std::vector<RelayShade>& relay_shade_legend();

struct RelayEntry {
    int bank = 0;     // daughter card, bank or sub-unit, from 1
    int row = 0;      // Y line; 0 = the isolation relays of the bank
    int column = 0;   // X line or channel; for isolation relays the entry of row 0
    std::string kind; // "crosspoint", "isolation", "path"
    std::string name; // "K35", or the relays of a path ("K1, K2")
    int relay = 0;    // K number, 0 for a path of several relays
    int flags = 0;    // MATRIX flags
    RelayClass cls = RelayClass::Untested;
    RelayShade shade = RelayShade::Untested;
    bool has_reading = false; // the reading that decided the class
    double reading = 0, low = 0, high = 0;
    short mode = 0; // verdict mode of that reading
    std::string step_text;
    // From the diagnosis over every verdict of the run, when it classified the relay: suspects
    // that explain the same verdicts share a group; the verdicts that decided a faulty, suspect
    // or drifting relay (step text, reading and limits).
    bool diagnosed = false;
    int group = 0;
    std::vector<std::string> deciding;
};

struct FaultMapBank {
    int bank = 0;
    std::string title; // "Daughtercard 1", "BANK 2", "Tributary sub-unit 3"
    int rows = 0, columns = 0;
    int isolation = 0; // entries in the isolation row (0 = none drawn)
};

struct FaultMapData {
    bool valid = false; // a module was initialised
    std::string module, resource, serial;
    std::string bank_word; // "DC", "BANK" or "" as the fault summary names relays
    std::vector<FaultMapBank> banks;
    std::vector<RelayEntry> relays; // tested and untested, bank by bank, row 0 last
};

// The relay of an entry as the run record names relays (its place, role and K number).
struct RelayId;
RelayId relay_id_of(const RelayEntry& e);

using FaultMapProvider = FaultMapData (*)();
struct FaultMapProviderRegistration {
    explicit FaultMapProviderRegistration(FaultMapProvider provider);
};
// The fault map of the module under test; invalid when no provider is built in. Once the module's
// session is closed, the map kept by fault_map_keep().
FaultMapData collect_fault_map();
// Close_Instruments clears the verdicts of the module it closes: it keeps the map as it stood first,
// so the fault map window, the report and the run summary still show what the run found. The next
// Initialize or module choice forgets it.
void fault_map_keep();
void fault_map_forget();

// Relays whose class is not functional, untested or unverified, as the fault summary names them
// ("DC1 K35"); a suspect relay with " (suspect)" after it.
std::vector<std::string> faulty_relay_names(const FaultMapData& map);

// The relay tests tell the executive that MATRIX changed; an open picture window is redrawn at
// most a few times a second.
void fault_map_changed();
// Opens the picture window (GUI only): the fault display step shows it beside its text picture.
void fault_map_show();
