// Calibration files: plain text holding the records of many cards. A record starts with the
// header line "card_id N type T calibration_date D" and goes on with keyword sections of
// numbers. Which sections a record has depends on the family and the card type; a family
// describes them in a CalFormat and the parser reads any record by that description.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolcore {

// Longest line a calibration file may hold (line end not counted).
constexpr std::size_t kCalMaxLine = 79;
// A value further from zero than this cannot be a count, gain or constant of a card.
constexpr double kCalValueLimit = 2147483647.0;

// Reads lines ended by '\n'; a '\r' before it is dropped, so files copied from Windows read the
// same. Lines longer than a store can hold are cut, so a file of junk never takes unbounded memory.
class CalLineReader {
public:
    static constexpr std::size_t kMaxKept = 16384;
    explicit CalLineReader(std::istream& in) : in_(in) {}
    // False at the end of the input when nothing was read.
    bool next(std::string& line);
    // The last line was longer than kCalMaxLine characters.
    bool tooLong() const { return length_ > kCalMaxLine; }

private:
    std::istream& in_;
    std::size_t length_ = 0;
};

// The card id of a header line: true when the line begins with "card_id" followed by a number.
bool calHeaderId(std::string_view line, long& id);

struct CalLineGroup {
    int lines = 0;   // value lines in the group
    int perLine = 0; // numbers on each of them
};

struct CalFileSection {
    const char* keyword;
    int minType;                        // present on cards of this type code and above
    std::array<CalLineGroup, 2> groups; // value lines, in order
    bool commentsBefore = true;         // '#' lines may stand before the keyword
    bool optional = false;              // a missing keyword ends the record successfully
};

struct CalFormat {
    std::span<const CalFileSection> sections;
    int errNoRecord;  // no record for the card in the file
    int errWrongType; // the header's type differs from the card's
    int errBadRecord; // any structural error
};

struct CalRecord {
    std::string calDate; // rest of the header line from the date on, line feed included
    // Numbers per section of the format, in file order; empty for a section not read.
    std::vector<std::vector<double>> values;
};

// Finds the record of `cardId` and reads it. Returns 0, or errNoRecord, errWrongType,
// errBadRecord of the format. `out` is written only on success.
int parseCalRecord(std::istream& in, const CalFormat& format, long cardId, int dmmType, CalRecord& out);

// Longest calibration date text kept (MM/DD/YYYY and the line feed).
constexpr std::size_t kCalDateMax = 11;

// The calibration has expired when this year is later than the calibration year and either more
// than a year lies between them or this month is later than the calibration month. The day does not
// count. `calDate` is MM/DD/YYYY; a date that does not read as one counts as expired.
bool calExpired(const std::tm& today, std::string_view calDate);
// The year part of the date is marked with '*' (the expiry box is not shown for it).
bool calYearMarked(std::string_view calDate);

} // namespace tolcore
