// The family B record layout: sections per type, and the rules stricter than family A's.
#include "tpx_bench.h"
#include "tpx_calfile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Parses text as card 7's record of the given type in the family B format and returns the parser's
// status.
int parse(const std::string& text, int type, tolcore::CalRecord& record) {
    std::istringstream in(text);
    return tolcore::parseCalRecord(in, tpx::tpxCalFormat(), 7, type, record);
}

// Replaces only the first occurrence; what must be present, because replace throws
// std::out_of_range for the npos position.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
    return text;
}

} // namespace

// The ad pair 12.5 and -3.0 is expected in the table as 12.5e-6 and -3.0e-6; types above 810 are
// expected to give temp 0.52.
TEST(TpxCalFormat, EachTypeReadsItsSectionsAndTheTableTakesThem) {
    for (int type : {810, 820, 830}) {
        SCOPED_TRACE(type);
        std::string text = tpxsim::tpxCalRecord(7, type, "03/04/2024");
        text = replaced(text, "ad\n0.0 0.0\n", "ad\n12.5 -3.0\n");
        // Rewrites the sixth inductor pair and the constant; the test expects pair 5 to be -0.25
        // and 1.04, and inductReference to be 100.5.
        if (type == 830) text = replaced(text, "0 1.0\n0.001\n", "-0.25 1.04\n0.5\n");
        // Whatever follows a TPX810 record's last section is not read.
        if (type == 810) text += "counter\nnot a number\n";
        tolcore::CalRecord record;
        ASSERT_EQ(parse(text, type, record), 0);
        // The date is kept with its line end.
        EXPECT_EQ(record.calDate, "03/04/2024\n");
        tolcore::DmmCalTable table;
        tpx::fillTpxCalTable(record, table);
        EXPECT_DOUBLE_EQ(table.ad[0], 12.5e-6);
        EXPECT_DOUBLE_EQ(table.ad[1], -3.0e-6);
        EXPECT_DOUBLE_EQ(table.ohm4w[4].gain, 1.0);
        EXPECT_DOUBLE_EQ(table.temp, type > 810 ? 0.52 : 0.0);
        if (type == 830) {
            // Six offset-gain pairs, one per inductance range, then the reference constant.
            EXPECT_DOUBLE_EQ(table.inductorPairs[5].offset, -0.25);
            EXPECT_DOUBLE_EQ(table.inductorPairs[5].gain, 1.04);
            EXPECT_DOUBLE_EQ(table.inductorPairs[0].gain, 1.0);
            EXPECT_DOUBLE_EQ(table.inductReference, 100.5);
        }
    }
}

// The status codes are -16 for layout faults, -42 for a type other than the one asked for, and -22
// for another card_id or an empty stream.
TEST(TpxCalFormat, DamagedRecordsAreRefusedWithTheirCodes) {
    const std::string good = tpxsim::tpxCalRecord(7, 830, "03/04/2024");
    struct Case {
        const char* name;
        std::string text;
        int status;
    };
    const Case cases[] = {
        {"comment before a keyword", replaced(good, "vdc\n", "#note\nvdc\n"), -16},
        {"comment after the header", replaced(good, "ad\n", "#note\nad\n"), -16},
        {"blank line between sections", replaced(good, "idc\n", "\nidc\n"), -16},
        {"missing value", replaced(good, "ad\n0.0 0.0\n", "ad\n0.0\n"), -16},
        {"text for a number", replaced(good, "counter\n1.0\n", "counter\none\n"), -16},
        {"line too long", replaced(good, "counter\n1.0\n", "counter\n1.0" + std::string(80, ' ') + "\n"),
         -16},
        {"sections out of order", replaced(good, "idc\n", "iac\n"), -16},
        {"inductor line of one value", replaced(good, "inductors\n0 1.0\n", "inductors\n1.0\n"), -16},
        {"record cut short", good.substr(0, good.find("caps")), -16},
        {"wrong type", replaced(good, "type 830", "type 820"), -42},
        {"other card", replaced(good, "card_id 7", "card_id 8"), -22},
        {"empty", "", -22},
        {"header without type", "card_id 7\n", -16},
    };
    // Every text is parsed as type 830, so "wrong type" gets -42 from its header.
    for (const Case& c : cases) {
        tolcore::CalRecord record;
        EXPECT_EQ(parse(c.text, 830, record), c.status) << c.name;
    }
}
