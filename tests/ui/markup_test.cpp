// How the views read list item codes and label shortcut markers.
#include <gtest/gtest.h>

#include "markup.h"

namespace {

TEST(Markup, ColourAndTabCodesSplitTheLabelIntoRuns) {
    struct Case {
        const char* raw;
        std::string plain;
        std::vector<std::tuple<std::string, int, int, int>> runs; // text, fg, bg, tab
    };
    // Codes start with ESC. A colour code is fg or bg followed by six hex digits in either case,
    // or by the word default; a tab code is p followed by three digits and a letter. -1 means not
    // set. A colour carries into later runs until reset: bgdefault sets bg back to -1 while fg
    // 0xFFFFFF carries into " rest". Each tab code starts a run with its position and shows as one
    // space in the plain text.
    const Case cases[] = {
        {"plain", "plain", {{"plain", -1, -1, -1}}},
        {"\033fg00FF00PASS", "PASS", {{"PASS", 0x00FF00, -1, -1}}},
        {"\033bgff0000\033fgFFFFFFFAIL\033bgdefault rest",
         "FAIL rest",
         {{"FAIL", 0xFFFFFF, 0xFF0000, -1}, {" rest", 0xFFFFFF, -1, -1}}},
        {"a\033p120lb\033p200rc", "a b c", {{"a", -1, -1, -1}, {"b", -1, -1, 120}, {"c", -1, -1, 200}}},
        {"\033fgdefaultx", "x", {{"x", -1, -1, -1}}},
        // Broken codes: the escape is dropped, the text kept.
        {"\033fgZZZZZZx", "fgZZZZZZx", {{"fgZZZZZZx", -1, -1, -1}}},
        {"\033p12", "p12", {{"p12", -1, -1, -1}}},
        {"end\033", "end", {{"end", -1, -1, -1}}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qvui::strip_markup(c.raw), c.plain) << c.raw;
        const auto runs = qvui::parse_markup(c.raw);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.raw;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, std::get<0>(c.runs[i])) << c.raw;
            EXPECT_EQ(runs[i].fg, std::get<1>(c.runs[i])) << c.raw;
            EXPECT_EQ(runs[i].bg, std::get<2>(c.runs[i])) << c.raw;
            EXPECT_EQ(runs[i].tab, std::get<3>(c.runs[i])) << c.raw;
        }
    }
}

TEST(Markup, ShortcutMarkersAndToggleLabels) {
    // A double underscore marks the shortcut and becomes a single &, and a literal & is doubled so
    // it is not read as a marker.
    EXPECT_EQ(qvui::qt_mnemonic("R__UN"), "R&UN");
    EXPECT_EQ(qvui::qt_mnemonic("__STOP"), "&STOP");
    EXPECT_EQ(qvui::qt_mnemonic("Match & Mux"), "Match && Mux");
    // The text before | is the first label and the text after it the second. Without |, both
    // labels are the whole text.
    EXPECT_EQ(qvui::toggle_labels("log|log is ON"),
              std::make_pair(std::string("log"), std::string("log is ON")));
    EXPECT_EQ(qvui::toggle_labels("loop"), std::make_pair(std::string("loop"), std::string("loop")));
}

} // namespace
