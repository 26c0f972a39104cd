// Calibration record texts for the tests.
#pragma once

#include "calstore.h"

#include <string>

// The default record without its "UNCALIBRATED" line and with another date.
inline std::string calRecord(long id, int type, const std::string& date = "06/15/2023") {
    std::string t = tolcore::defaultRecordText(id, type);
    t.erase(0, t.find('\n') + 1);
    t.replace(t.find("01/21/2003"), 10, date);
    return t;
}

// Replaces the first occurrence of `what` in `text`.
inline std::string patched(std::string text, const std::string& what, const std::string& with) {
    auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}
