/*
 * Runs a two-list panel for building a test list. LoadTestlist fills the left list (SELECTIONLIST)
 * from the original or the saved file. TransferList moves checked entries to the right list
 * (TESTLIST) and back, and SaveTestlist writes the right list to the saved file. Each moved entry
 * keeps its left-row index as its item value, and its left row is blanked, so put_back can restore
 * it to the same row. showing_original records which file the left list holds, GotSaved records
 * whether a save succeeded, and RUN_SeqlistUI resets both and returns GotSaved.
 */
#include "seqlist/seqlist.h"

#include <fmt/format.h>

#include "seqlist/testlist_file.h"
#include "seqlist_ui.h"
#include "ui/ui.h"

// Set to 1 by a successful SaveTestlist and cleared at the start of each RUN_SeqlistUI; it has
// external linkage, unlike the state in the anonymous namespace below.
int GotSaved = 0;

namespace {

// Default paths that SetTestListFiles replaces; LoadTestlist and SaveTestlist read them at each
// event, so a change takes effect on the next load or save.
std::string original_list = "QV-RLX.INP";
std::string defined_list = "QV-RLX.RUV";
// Entries go back to their places only while the left list shows the original list; in the
// saved list those places hold other tests.
bool showing_original = false;

// The list item text: the test name, a tab stop 150 pixels from the left, the function name.
constexpr const char* kTabCode = "\033p150l";
constexpr std::size_t kTabCodeLength = 6; // the escape character and the five after it

std::string item_text(const TestListEntry& e) {
    // Example: name "T12" and function "step_a" give "T12", then the six-character escape code,
    // then "step_a"; entry_of splits the text again at the escape character.
    return e.name + kTabCode + e.function;
}

// The inverse of item_text, as the file wants it: the tab code becomes six blanks.
TestListEntry entry_of(const std::string& text) {
    auto at = text.find('\033');
    // Text without an escape is taken as all name with an empty function.
    if (at == std::string::npos) return {text, ""};
    // std::min keeps the substr start inside the string when the text ends within the tab code,
    // which yields an empty function instead of an exception.
    return {text.substr(0, at), text.substr(std::min(text.size(), at + kTabCodeLength))};
}

// These helpers return their preset value (0, false, "" or -1) when the UI call leaves the output
// untouched; value's -1 is rejected by put_back's range check.
int count(int panel, int list) {
    int n = 0;
    GetNumListItems(panel, list, &n);
    return n;
}

bool checked(int panel, int list, int index) {
    int c = 0;
    IsListItemChecked(panel, list, index, &c);
    return c != 0;
}

std::string label(int panel, int list, int index) {
    std::string text;
    GetLabelFromIndex(panel, list, index, &text);
    return text;
}

int value(int panel, int list, int index) {
    int v = -1;
    GetValueFromIndex(panel, list, index, &v);
    return v;
}

// Puts TESTLIST entry `index` back at its place in SELECTIONLIST and removes it.
void put_back(int panel, int index) {
    const int home = value(panel, PANEL_TESTLIST, index);
    // Restores only while the original list is shown and the home row still exists. Example: an
    // entry taken from row 3 carries value 3, and row 3 is the blank left by define, so it gets
    // the same label and value again. With the saved list shown, the entry is only deleted.
    if (showing_original && home >= 0 && home < count(panel, PANEL_SELECTIONLIST))
        ReplaceListItem(panel, PANEL_SELECTIONLIST, home, label(panel, PANEL_TESTLIST, index).c_str(), home);
    DeleteListItem(panel, PANEL_TESTLIST, index, 1);
}

// Runs during static initialization of this file, so the callbacks and the panel resource are
// registered before RUN_SeqlistUI loads the panel; the names match the callback strings in the
// control table of seqlist_ui.cpp.
[[maybe_unused]] const bool registered = [] {
    RegisterCtrlCallback("LoadTestlist", LoadTestlist);
    RegisterCtrlCallback("TransferList", TransferList);
    RegisterCtrlCallback("SaveTestlist", SaveTestlist);
    RegisterCtrlCallback("select", select);
    RegisterCtrlCallback("Shutdown", Shutdown);
    register_seqlist_resource();
    return true;
}();

} // namespace

void SetTestListFiles(const std::string& originalList, const std::string& definedList) {
    original_list = originalList;
    defined_list = definedList;
}
const std::string& OriginalTestListFile() {
    return original_list;
}
const std::string& DefinedTestListFile() {
    return defined_list;
}

int RUN_SeqlistUI(const char* uirFile) {
    GotSaved = 0;
    showing_original = false;
    // If the panel cannot be loaded, the UI error text is shown and 0 is returned, the same as a
    // run without a save.
    const int panel = LoadPanel(0, uirFile, PANEL);
    if (panel < 0) {
        MessagePopup("Test List Selection",
                     fmt::format("Cannot load the test list panel:\n{}", GetUILastErrorText()).c_str());
        return 0;
    }
    DisplayPanel(panel);
    RunUserInterface();
    // 1 only when a save succeeded during this run, since GotSaved was cleared above.
    return GotSaved;
}

int LoadTestlist(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Clears first, so each load replaces the left list instead of appending to it.
    ClearListCtrl(panel, PANEL_SELECTIONLIST);
    const bool original = control == PANEL_LOADORIG;
    showing_original = original;
    // Define and undefine are dimmed while the saved list is shown, because put_back cannot
    // restore entries into it; clear stays enabled and only deletes.
    SetCtrlAttribute(panel, PANEL_DEFINE, ATTR_DIMMED, original ? 0 : 1);
    SetCtrlAttribute(panel, PANEL_UNDEFINE, ATTR_DIMMED, original ? 0 : 1);
    const std::string& path = original ? original_list : defined_list;
    const TestListFile file = ReadTestListFile(path);
    // A missing list leaves the selection empty; anything else in its place is named.
    if (!file.opened && file.problem != "does not exist")
        MessagePopup("Test List Selection", fmt::format("The test list {} {}.", path, file.problem).c_str());
    // Each entry's item value is its row index (0, 1, 2, ...), which is the home that put_back
    // later restores it to.
    int position = 0;
    for (const auto& e : file.entries) {
        InsertListItem(panel, PANEL_SELECTIONLIST, -1, item_text(e).c_str(), position);
        ++position;
    }
    if (!file.problems.empty()) {
        std::string text = fmt::format("Some lines of {} are not test list entries:\n",
                                       original ? original_list : defined_list);
        // At most ten problems are listed; with 13 problems, ten lines are shown followed by "...
        // and 3 more".
        for (std::size_t i = 0; i < file.problems.size() && i < 10; ++i)
            text += file.problems[i] + "\n";
        if (file.problems.size() > 10) text += fmt::format("... and {} more\n", file.problems.size() - 10);
        MessagePopup("Test List Selection", text.c_str());
    }
    return 0;
}

int TransferList(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    switch (control) {
    case PANEL_DEFINE:
        // The list length does not change here, because each moved row is replaced by a blank
        // instead of being deleted, so row indexes and the values stored in TESTLIST stay valid.
        for (int i = 0; i < count(panel, PANEL_SELECTIONLIST); ++i) {
            if (!checked(panel, PANEL_SELECTIONLIST, i)) continue;
            const std::string text = label(panel, PANEL_SELECTIONLIST, i);
            // A blank row has already been moved, so checking it again only unchecks it; this
            // prevents duplicate entries in TESTLIST.
            if (!text.empty()) {
                const int v = value(panel, PANEL_SELECTIONLIST, i);
                InsertListItem(panel, PANEL_TESTLIST, -1, text.c_str(), v);
                ReplaceListItem(panel, PANEL_SELECTIONLIST, i, "", v);
            }
            CheckListItem(panel, PANEL_SELECTIONLIST, i, 0);
        }
        break;
    case PANEL_UNDEFINE:
        // Backwards, so that deleting an entry does not skip its neighbour.
        for (int i = count(panel, PANEL_TESTLIST) - 1; i >= 0; --i)
            if (checked(panel, PANEL_TESTLIST, i)) put_back(panel, i);
        break;
    case PANEL_CLEAR:
        // Clear puts back every entry, checked or not, in the same backward order.
        for (int i = count(panel, PANEL_TESTLIST) - 1; i >= 0; --i)
            put_back(panel, i);
        break;
    default:
        break;
    }
    return 0;
}

int SaveTestlist(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::vector<TestListEntry> entries;
    // Entries are saved in TESTLIST order and split back into name and function by entry_of; an
    // empty TESTLIST writes an empty file.
    for (int i = 0; i < count(panel, PANEL_TESTLIST); ++i)
        entries.push_back(entry_of(label(panel, PANEL_TESTLIST, i)));
    const std::string error = WriteTestListFile(defined_list, entries);
    if (!error.empty()) {
        // The previous list stays as it was; the program keeps running with it.
        MessagePopup("Test List Selection", fmt::format("The test list was not saved:\n{}", error).c_str());
        return 0;
    }
    GotSaved = 1;
    return 0;
}

int select(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The select-all button checks every left row; the other button wired to this callback
    // (unselect all) unchecks them.
    const int on = control == PANEL_SELECTALL ? 1 : 0;
    for (int i = 0; i < count(panel, PANEL_SELECTIONLIST); ++i)
        CheckListItem(panel, PANEL_SELECTIONLIST, i, on);
    return 0;
}

int Shutdown(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Discards the panel and asks the event loop to quit with status 0; RUN_SeqlistUI ignores that
    // status and returns GotSaved.
    DiscardPanel(panel);
    QuitUserInterface(0);
    return 0;
}
