// A programmable resistor card alone on the virtual bench, the bench DMM and the card selected
// and Initialize run; helpers to answer the steps' questions and to look into the card's stores.
#pragma once

#include <string>
#include <vector>

#include "relay_fixture.h"

class RcardBench : public RelayBench {
protected:
    void TearDown() override;

    // The card `model` with the resistor faults given as JSON objects ("" = none).
    void open_card(const std::string& model, const std::string& faults = "");
    // Queues the answers of the coming popups, in order.
    static void answer(std::initializer_list<const char*> answers);
    // Popups shown so far whose title contains `title`.
    static std::vector<std::string> popups(const std::string& title);
    // Values of a calibration store of sub-unit `sub`, read through a session of their own (the
    // adjustment closes the program's).
    static std::vector<double> store(int sub, int which, int count = 50);
    static int count(const std::string& text, const std::string& what);
};

// A resistor fault in bench JSON.
std::string drift(int subunit, double ohms);
