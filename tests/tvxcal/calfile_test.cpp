// The calibration file parser and the table it fills.
#include "caltable.h"
#include "records.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tolcore;

namespace {

// Runs parseCalRecord on the text with the tvx format for the given id and type, and returns its
// code. The record is copied out even when parsing fails, so a test can look at what a failed
// parse left.
int parse(const std::string& text, long id, int type, CalRecord* out = nullptr) {
    std::istringstream in(text);
    CalRecord record;
    int r = parseCalRecord(in, tvxCalFormat(), id, type, record);
    if (out) *out = record;
    return r;
}

// A failed parse is reported but the test goes on, and the table is then filled from whatever the
// record holds.
DmmCalTable load(const std::string& text, long id, int type) {
    CalRecord record;
    EXPECT_EQ(parse(text, id, type, &record), 0);
    DmmCalTable table;
    fillCalTable(record, type, true, table);
    return table;
}

} // namespace

TEST(CalFile, FindsItsRecordAmongOtherCards) {
    // Only the wanted record has its vdc gain patched to 1.5, so only that record can yield the
    // gain. It is found first, in the middle, and last after junk and blank lines.
    const std::string ours = patched(calRecord(200, 880), "vdc\n0.0 1.0\n", "vdc\n0.0 1.5\n");
    const std::string other1 = calRecord(100, 880), other2 = calRecord(300, 870);
    for (const std::string& file :
         {ours + "\n" + other1 + "\n" + other2, other1 + "\n" + ours + "\n" + other2,
          "junk line\n" + other1 + "\n\n" + other2 + "\n" + ours}) {
        DmmCalTable t = load(file, 200, 880);
        EXPECT_DOUBLE_EQ(t.vdc[0].gain, 1.5);
    }
    // When no record has id 200, the code is -9, as for an empty file. A record with the right id
    // but type 870 gives -20.
    EXPECT_EQ(parse(other1 + other2, 200, 880), -9);
    EXPECT_EQ(parse("", 200, 880), -9);
    EXPECT_EQ(parse(calRecord(200, 870), 200, 880), -20);
}

// Comment lines are accepted before each listed keyword. Before "counter" they give -6.
TEST(CalFile, CommentsMayPrecedeEveryKeywordButCounter) {
    const std::string rec = calRecord(7, 880);
    for (const char* kw : {"ad\n", "vdc\n", "vac\n", "2w-ohm\n", "temp\n", "inductors\n", "special\n"})
        EXPECT_EQ(parse(patched(rec, kw, std::string("# note\n#\n") + kw), 7, 880), 0) << kw;
    EXPECT_EQ(parse(patched(rec, "counter\n", "# note\ncounter\n"), 7, 880), -6);
    // Trailing text on a keyword line is allowed; a blank line where a keyword belongs is not.
    EXPECT_EQ(parse(patched(rec, "idc\n", "idc  DC current\n"), 7, 880), 0);
    EXPECT_EQ(parse(patched(rec, "idc\n", "\nidc\n"), 7, 880), -6);
}

// Which sections are read depends on the type. For an 860, text after "counter" is ignored even
// when it is not a number. An 870 record cut before "vac_source" still loads, and an 850 record
// loads without a counter section.
TEST(CalFile, SectionsFollowTheCardType) {
    // A TVX860 record ends after "counter": what follows is not read.
    CalRecord r;
    EXPECT_EQ(parse(calRecord(5, 860) + "temp\nnot a number\n", 5, 860, &r), 0);
    // A TVX870 record has no source, inductor or special sections.
    std::string r870 = calRecord(5, 870);
    r870.erase(r870.find("vac_source"));
    EXPECT_EQ(parse(r870, 5, 870), 0);
    EXPECT_EQ(parse(calRecord(5, 870), 5, 870), 0); // its default record carries them anyway
    // Types below 860 have no counter.
    EXPECT_EQ(parse(calRecord(5, 850), 5, 850), 0);
    // "special" is optional on the TVX880.
    std::string r880 = calRecord(5, 880);
    // Cutting the 880 record before "special" still loads and clears hasSpecial. The full record
    // sets it, and special[9] gets the gain 1.1.
    DmmCalTable without = load(r880.substr(0, r880.find("special")), 5, 880);
    EXPECT_FALSE(without.hasSpecial);
    DmmCalTable with = load(r880, 5, 880);
    EXPECT_TRUE(with.hasSpecial);
    EXPECT_DOUBLE_EQ(with.special[9].gain, 1.1);
}

// The default record loads for each type. Its calibration date keeps the trailing newline.
TEST(CalFile, DefaultRecordLoadsWithItsConstants) {
    for (int type : {840, 850, 860, 870, 880}) {
        std::istringstream in(defaultRecordText(4711, type));
        CalRecord r;
        ASSERT_EQ(parseCalRecord(in, tvxCalFormat(), 4711, type, r), 0) << type;
        EXPECT_EQ(r.calDate, "01/21/2003\n");
    }
    DmmCalTable t = load(defaultRecordText(4711, 880), 4711, 880);
    // "vac" codes 1..5 are stored inverted in bits 12-16 of the configuration word.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.vacConfig[i], static_cast<std::uint32_t>(30 - i) << 12);
    EXPECT_DOUBLE_EQ(t.ad[1], 42.0);
    EXPECT_DOUBLE_EQ(t.temp, 0.13 * 4.0);
    EXPECT_DOUBLE_EQ(t.dciSource[0], -0.5);
    EXPECT_DOUBLE_EQ(t.inductReference, 200.001);
    EXPECT_DOUBLE_EQ(t.inductCorrection[6], 1.007);
    EXPECT_DOUBLE_EQ(t.fastGain, 1.0654);
    // After resetInductanceConstants, correction[0] and the reference change to 0.8896 and 230.0,
    // while correction[6] keeps the 1.007 read from the record.
    resetInductanceConstants(t);
    EXPECT_DOUBLE_EQ(t.inductCorrection[0], 0.8896);
    EXPECT_DOUBLE_EQ(t.inductCorrection[6], 1.007);
    EXPECT_DOUBLE_EQ(t.inductReference, 230.0);
    EXPECT_DOUBLE_EQ(t.inductConstants[5], 0.28986);
}

// The same record is parsed with LF and with CRLF line ends, and both give the same date and
// values. The '\r' is dropped, while the date keeps its '\n'.
TEST(CalFile, DateAndWindowsLineEnds) {
    std::string rec = calRecord(9, 880, "12/01/2024");
    std::string crlf;
    for (char c : rec)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CalRecord a, b;
    ASSERT_EQ(parse(rec, 9, 880, &a), 0);
    ASSERT_EQ(parse(crlf, 9, 880, &b), 0);
    EXPECT_EQ(a.calDate, "12/01/2024\n");
    EXPECT_EQ(b.calDate, a.calDate);
    EXPECT_EQ(b.values, a.values);
    // Tabs separate tokens as well as blanks; a long date text is cut to 11 characters.
    EXPECT_EQ(parse(patched(rec, "card_id 9 type 880", "card_id\t9\ttype\t880"), 9, 880), 0);
    // "12/01/2024 by QA" is cut to its first 11 characters, which leaves "12/01/2024 " with the
    // trailing blank.
    ASSERT_EQ(parse(patched(rec, "12/01/2024", "12/01/2024 by QA"), 9, 880, &a), 0);
    EXPECT_EQ(a.calDate, "12/01/2024 ");
}

TEST(CalFile, BadRecordsGiveTheirCodeAndNeverCrash) {
    const std::string rec = calRecord(3, 880);
    const std::string longLine = "0.0 1.0" + std::string(80, ' ') + "\n";
    struct Case {
        const char* name;
        std::string text;
        int code;
    } cases[] = {
        {"value line over 79 characters", patched(rec, "vdc\n0.0 1.0\n", "vdc\n" + longLine), -6},
        {"keyword line over 79 characters", patched(rec, "iac\n", "iac" + std::string(90, 'x') + "\n"), -6},
        {"header over 79 characters", patched(rec, "06/15/2023", "06/15/2023" + std::string(80, ' ')), -6},
        {"missing section", patched(rec, "iac\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n", ""), -6},
        {"missing keyword", patched(rec, "caps\n", ""), -6},
        {"non-numeric value", patched(rec, "0.0 1.0 3\n", "0.0 one 3\n"), -6},
        {"number with trailing text", patched(rec, "0.0 1.0 3\n", "0.0 1.0x 3\n"), -6},
        {"NaN", patched(rec, "counter\n1.0\n", "counter\nnan\n"), -6},
        {"infinity", patched(rec, "counter\n1.0\n", "counter\ninf\n"), -6},
        {"overflowing number", patched(rec, "counter\n1.0\n", "counter\n1e999\n"), -6},
        {"huge number", patched(rec, "temp\n0.13\n", "temp\n1e300\n"), -6},
        {"hexadecimal", patched(rec, "temp\n0.13\n", "temp\n0x10\n"), -6},
        {"too few numbers", patched(rec, "ad\n1.00000 42.0  1.0\n", "ad\n1.00000 42.0\n"), -6},
        {"truncated", rec.substr(0, rec.size() / 2), -6},
        {"truncated inside header", "card_id 3 ty", -6},
        {"no date", "card_id 3 type 880 calibration_date\n", -6},
        {"type not a number", patched(rec, "type 880", "type eight"), -6},
        {"no type", "card_id 3\n" + rec.substr(rec.find('\n') + 1), -6},
        {"binary junk after header", rec.substr(0, rec.find('\n') + 1) + std::string("\x01\xff\0\x80\n", 5),
         -6},
        {"binary junk", std::string("\x00\xff\xfe card_id\x7f\n\x1b\x02", 14), -9},
    };
    // Once the header for card 3 is recognised, each fault gives -6. The faults include lines over
    // 79 characters, non-finite, overflowing or hexadecimal numbers, missing items and truncation.
    // Pure binary junk gives -9, the same code as a file with no matching record.
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text, 3, 880), c.code) << c.name;
}

TEST(CalFile, AFailedLoadLeavesTheTableUntouched) {
    DmmCalTable t = load(calRecord(3, 880), 3, 880);
    t.vdc[2].gain = 1.25;
    CalRecord r;
    // A keyword misspelt as "capz" gives -6, and the record comes back with no values. The table
    // loaded earlier keeps its 1.25 gain.
    EXPECT_EQ(parse(patched(calRecord(3, 880), "caps\n", "capz\n"), 3, 880, &r), -6);
    EXPECT_TRUE(r.values.empty());
    EXPECT_DOUBLE_EQ(t.vdc[2].gain, 1.25);
}

// Only year and month are compared. A record from month 6 stays valid through month 6 of the next
// year, day 30 included, and is expired from month 7 on. Earlier days of the record's own year
// count as valid. A date text that is not a date counts as expired, and 1998 to 1999 works like
// any other year.
TEST(CalFile, ExpiryComparesYearAndMonthOnly) {
    auto day = [](int y, int m, int d) {
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        return t;
    };
    struct Case {
        std::tm today;
        const char* calDate;
        bool expired;
    } cases[] = {
        {day(2024, 6, 1), "06/15/2023\n", false},   {day(2024, 6, 30), "06/15/2023\n", false},
        {day(2024, 7, 1), "06/15/2023\n", true},    {day(2024, 12, 31), "06/15/2023\n", true},
        {day(2025, 1, 1), "06/15/2023\n", true},    {day(2025, 5, 1), "06/15/2023\n", true},
        {day(2023, 12, 31), "06/15/2023\n", false}, {day(2023, 1, 1), "06/15/2023\n", false},
        {day(2026, 1, 1), "01/21/2003\n", true},    {day(2026, 1, 1), "garbage", true},
        {day(1999, 6, 1), "06/15/1998\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calExpired(c.today, c.calDate), c.expired)
            << c.calDate << " at " << c.today.tm_year + 1900 << "/" << c.today.tm_mon + 1;
    // calYearMarked is true for a '*' inside the year. A '*' at the start of the month does not
    // count.
    EXPECT_TRUE(calYearMarked("06/15/20*3\n"));
    EXPECT_FALSE(calYearMarked("06/15/2023\n"));
    EXPECT_FALSE(calYearMarked("*6/15/2023\n"));
}
