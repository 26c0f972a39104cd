// Popups answered by queue, rule or default; all recorded; the unanswered ones reported.
#include <cstdio>
#include <filesystem>

#include "fixture.h"

using namespace uitest;
using ui_headless::PopupRecord;

namespace {

// A three-button popup whose results are the button numbers 1 to 3; left unanswered, it gives 1,
// YES.
int pause_popup() {
    return GenericMessagePopup("FAIL detected", "K12 open\n", "YES", "NO", "REPEAT", 1, 3);
}

TEST_F(Headless, PopupsAreAnsweredFromQueueThenRulesThenDefault) {
    // The file is created empty so that the file popup can be given a path that exists.
    const std::string existing = std::filesystem::temp_directory_path() / "qvui_popup_existing.log";
    std::FILE* f = std::fopen(existing.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);

    struct Case {
        const char* name;
        const char* answer; // queued; nullptr = none
        int expected;
        const char* recorded;
        bool answered;
        std::function<int(std::string*)> popup;
    };
    // Answers match button text regardless of case ("repeat" picks REPEAT) or by number ("2" picks
    // NO), and the log records the button's own text. A text: prefix supplies typed text. An
    // answer that fits no button counts as none, so the default is taken and the popup is
    // unanswered.
    const Case cases[] = {
        {"message", "ok", 0, "ok", true,
         [](std::string*) { return MessagePopup("Init DMM Error", "no DMM"); }},
        {"confirm yes", "YES", 1, "yes", true, [](std::string*) { return ConfirmPopup("Exit", "really?"); }},
        {"confirm default no", nullptr, 0, "no", false,
         [](std::string*) { return ConfirmPopup("Exit", "really?"); }},
        {"generic by label", "repeat", 3, "REPEAT", true, [](std::string*) { return pause_popup(); }},
        {"generic by number", "2", 2, "NO", true, [](std::string*) { return pause_popup(); }},
        {"generic default", nullptr, 1, "YES", false, [](std::string*) { return pause_popup(); }},
        {"generic misfit", "maybe", 1, "YES", false, [](std::string*) { return pause_popup(); }},
        {"prompt cut to length", "text:ABCDEFG", 0, "ABCDEFG", true,
         [](std::string* s) { return PromptPopup("Serial", "serial number", s, 4); }},
        {"prompt default cancel", nullptr, VAL_USER_CANCEL, "cancel", false,
         [](std::string* s) { return PromptPopup("Serial", "serial number", s, 4); }},
        {"file new", "text:/nonexistent/dir/new.log", VAL_NEW_FILE_SELECTED, "/nonexistent/dir/new.log", true,
         [](std::string* s) {
             return FileSelectPopup("", "*.log", "*.log", "Log File Name", VAL_OK_BUTTON, s);
         }},
        {"file existing", nullptr, VAL_EXISTING_FILE_SELECTED, existing.c_str(), true,
         [](std::string* s) {
             return FileSelectPopup("", "*.log", "*.log", "Log File Name", VAL_OK_BUTTON, s);
         }},
        {"file cancel", "cancel", VAL_NO_FILE_SELECTED, "cancel", true,
         [](std::string* s) {
             return FileSelectPopup("", "*.log", "*.log", "Log File Name", VAL_OK_BUTTON, s);
         }},
    };
    for (const auto& c : cases) {
        // Rules and the log are reset for each case, so each popup is the only log entry, at index
        // 0.
        ui_headless::ClearPopupRules();
        ui_headless::ClearPopupLog();
        if (c.answer) ui_headless::QueuePopupAnswer(c.answer);
        if (std::string(c.name) == "file existing") ui_headless::AddPopupRule("Log", "text:" + existing);
        // The sentinel shows whether a popup wrote to the buffer.
        std::string text = "untouched";
        EXPECT_EQ(c.popup(&text), c.expected) << c.name;
        ASSERT_EQ(ui_headless::PopupLog().size(), 1u) << c.name;
        const PopupRecord& rec = ui_headless::PopupLog()[0];
        EXPECT_EQ(rec.answer, c.recorded) << c.name;
        EXPECT_EQ(rec.answered, c.answered) << c.name;
        EXPECT_EQ(ui_headless::UnansweredPopups().size(), c.answered ? 0u : 1u) << c.name;
        const std::string name = c.name;
        // A cancelled prompt leaves the buffer alone, while a cancelled file popup empties it.
        if (name == "prompt cut to length") {
            EXPECT_EQ(text, "ABCD");
        } else if (name == "prompt default cancel") {
            EXPECT_EQ(text, "untouched");
        } else if (name == "file cancel") {
            EXPECT_EQ(text, "");
        }
    }
    std::filesystem::remove(existing);
}

TEST_F(Headless, FirstMatchingRuleAnswersAfterTheQueueRunsDry) {
    std::vector<std::string> seen;
    // The observer sees each popup with the answer it got, in order.
    ui_headless::SetPopupObserver([&](const PopupRecord& r) { seen.push_back(r.title + "=" + r.answer); });
    ui_headless::AddPopupRule("FAIL", "NO");
    ui_headless::AddPopupRule("FAIL detected", "REPEAT"); // never reached: the first match wins
    ui_headless::AddPopupRule("", "yes");                 // catch-all
    // The queued YES answers the first popup. The second, with the queue empty, takes the first
    // matching rule: FAIL gives NO (2), since that rule matches the FAIL detected title. The
    // confirm popup matches only the catch-all and gets yes (1).
    ui_headless::QueuePopupAnswer("YES");
    EXPECT_EQ(pause_popup(), 1); // the queue goes first
    EXPECT_EQ(pause_popup(), 2);
    EXPECT_EQ(ConfirmPopup("anything", "?"), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"FAIL detected=YES", "FAIL detected=NO", "anything=yes"}));
    EXPECT_TRUE(ui_headless::UnansweredPopups().empty());
}

// Popups that share a title (every adjustment popup is "Calibration") take the rules given for
// that title in order; the last one answers every popup after it.
TEST_F(Headless, RulesForOneTitleAnswerItsPopupsInOrder) {
    // The first Calibration popup takes All Channels, its second button (2), and the FAIL popup
    // takes NO (2). The next two Calibration popups take yes (1) and no (0).
    ui_headless::AddPopupRule("Calibration", "All Channels");
    ui_headless::AddPopupRule("FAIL", "NO");
    ui_headless::AddPopupRule("Calibration", "yes");
    ui_headless::AddPopupRule("Calibration", "no");
    EXPECT_EQ(GenericMessagePopup("Calibration", "Which channel?", "Single Channel", "All Channels",
                                  "Factory Restore", 1, 0),
              2);
    EXPECT_EQ(pause_popup(), 2);
    EXPECT_EQ(ConfirmPopup("Calibration", "store?"), 1);
    EXPECT_EQ(ConfirmPopup("Calibration", "store?"), 0);
    EXPECT_EQ(ConfirmPopup("Calibration", "store?"), 0); // the last rule stays
    EXPECT_TRUE(ui_headless::UnansweredPopups().empty());
}

TEST_F(Headless, UnansweredPopupIsReportedWithItsText) {
    // Under the fixture's Fail policy the popup still returns its default, 0, but is listed as
    // unanswered, with its title kept exactly, leading spaces included.
    EXPECT_EQ(MessagePopup("        ERROR:", "Unable To Open Log File"), 0);
    const auto missed = ui_headless::UnansweredPopups();
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].kind, "message");
    EXPECT_EQ(missed[0].title, "        ERROR:");
    EXPECT_EQ(missed[0].text, "Unable To Open Log File");
    EXPECT_FALSE(missed[0].answered);

    // Batch mode takes the default without counting it as a failure, but still logs it.
    ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::TakeDefault);
    // Clearing the log shows that the next popup is logged afresh.
    ui_headless::ClearPopupLog();
    // An unanswered confirm takes no, which is 0.
    EXPECT_EQ(ConfirmPopup("Exit", "?"), 0);
    EXPECT_TRUE(ui_headless::UnansweredPopups().empty());
    EXPECT_EQ(ui_headless::PopupLog().size(), 1u);
}

} // namespace
