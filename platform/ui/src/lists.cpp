// Text boxes and list boxes. Item labels are kept exactly as given; only the views interpret
// the colour prefixes and tab codes.
#include <algorithm>

#include "model.h"
#include "view.h"

using namespace qvui;

namespace {

// A failed lookup passes through as null with find_control's error; an existing control of the
// wrong kind fails with UIE_BadControl.
Control* text_box(int panel, int control, Panel** p) {
    Control* c = find_control(panel, control, p);
    if (c && c->kind != CtrlKind::TextBox) {
        fail(UIE_BadControl, describe(**p, *c) + ": not a text box");
        return nullptr;
    }
    return c;
}

// Rings count as lists, so every list function below also works on ring controls.
Control* list(int panel, int control, Panel** p) {
    Control* c = find_control(panel, control, p);
    if (c && c->kind != CtrlKind::ListBox && c->kind != CtrlKind::Ring) {
        fail(UIE_BadControl, describe(**p, *c) + ": not a list");
        return nullptr;
    }
    return c;
}

int bad_index(const Panel& p, const Control& c, int index) {
    return fail(UIE_BadIndex, describe(p, c) + ": no item " + std::to_string(index));
}

bool valid(const Control& c, int index) {
    return index >= 0 && index < static_cast<int>(c.items.size());
}

} // namespace

// Replaces every line; a null text clears the box. append_lines keeps at most kTextBoxMaxLines
// lines.
int ResetTextBox(int panel, int control, const char* text) {
    Panel* p = nullptr;
    Control* c = text_box(panel, control, &p);
    if (!c) return last_code();
    c->lines.clear();
    append_lines(c->lines, text ? text : "", kTextBoxMaxLines);
    view().text_reset(*p, *c);
    return ok();
}

int GetNumTextBoxLines(int panel, int control, int* count) {
    Panel* p = nullptr;
    Control* c = text_box(panel, control, &p);
    if (!c) return last_code();
    if (!count) return fail(UIE_BadValue, "null pointer");
    *count = count_lines(c->lines);
    return ok();
}

int GetTextBoxLine(int panel, int control, int index, std::string* line) {
    Panel* p = nullptr;
    Control* c = text_box(panel, control, &p);
    if (!c) return last_code();
    if (!line) return fail(UIE_BadValue, "null pointer");
    // Bounds come from count_lines, the same count GetNumTextBoxLines reports.
    if (index < 0 || index >= count_lines(c->lines))
        return fail(UIE_BadIndex, describe(*p, *c) + ": no line " + std::to_string(index));
    *line = c->lines[static_cast<std::size_t>(index)];
    return ok();
}

int GetTextBoxText(int panel, int control, std::string* text) {
    Panel* p = nullptr;
    Control* c = text_box(panel, control, &p);
    if (!c) return last_code();
    if (!text) return fail(UIE_BadValue, "null pointer");
    *text = join_lines(c->lines);
    return ok();
}

// Index -1 appends, and index n is also allowed; new items start unchecked. If there was no
// current item, it becomes 0. If the insert lands at or before the current item, the index shifts
// up so the same item stays current. Example: A B C with current 1 (B); inserting at 1 moves the
// current index to 2, still B.
int InsertListItem(int panel, int control, int index, const char* label, int value) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    const int n = static_cast<int>(c->items.size());
    if (index == -1) index = n;
    if (index < 0 || index > n) return bad_index(*p, *c, index);
    c->items.insert(c->items.begin() + index, ListItem{label ? label : "", value, false});
    if (c->index < 0)
        c->index = 0;
    else if (index <= c->index)
        ++c->index;
    view().list_changed(*p, *c);
    return ok();
}

// Keeps the item's check mark and the current index.
int ReplaceListItem(int panel, int control, int index, const char* label, int value) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    auto& item = c->items[static_cast<std::size_t>(index)];
    item.label = label ? label : "";
    item.value = value;
    view().list_changed(*p, *c);
    return ok();
}

int DeleteListItem(int panel, int control, int index, int count) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    const int n = static_cast<int>(c->items.size());
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    // A negative count, or one past the end, deletes through the last item.
    if (count < 0 || count > n - index) count = n - index;
    c->items.erase(c->items.begin() + index, c->items.begin() + index + count);
    const int left = static_cast<int>(c->items.size());
    // The current index shifts down past the removed range. If the current item was removed, the
    // index goes to the first position after the deletion, clamped to the last item. Example: five
    // items, current 3; deleting two at index 2 leaves three items and a current index of min(2,
    // 2) = 2. Deleting every item gives -1.
    if (c->index >= index + count)
        c->index -= count;
    else if (c->index >= index)
        c->index = std::min(index, left - 1);
    view().list_changed(*p, *c);
    return ok();
}

// -1 marks a list with no current item.
int ClearListCtrl(int panel, int control) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    c->items.clear();
    c->index = -1;
    view().list_changed(*p, *c);
    return ok();
}

int GetNumListItems(int panel, int control, int* count) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!count) return fail(UIE_BadValue, "null pointer");
    *count = static_cast<int>(c->items.size());
    return ok();
}

// The index is checked before the pointer, so a bad index is reported even when label is null.
int GetLabelFromIndex(int panel, int control, int index, std::string* label) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    if (!label) return fail(UIE_BadValue, "null pointer");
    *label = c->items[static_cast<std::size_t>(index)].label;
    return ok();
}

int GetValueFromIndex(int panel, int control, int index, int* value) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    if (!value) return fail(UIE_BadValue, "null pointer");
    *value = c->items[static_cast<std::size_t>(index)].value;
    return ok();
}

// Only changes the check mark; no commit event is fired, unlike ClickListItem.
int CheckListItem(int panel, int control, int index, int checked) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    c->items[static_cast<std::size_t>(index)].checked = checked != 0;
    view().list_changed(*p, *c);
    return ok();
}

int IsListItemChecked(int panel, int control, int index, int* checked) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    if (!checked) return fail(UIE_BadValue, "null pointer");
    *checked = c->items[static_cast<std::size_t>(index)].checked ? 1 : 0;
    return ok();
}

int GetNumCheckedItems(int panel, int control, int* count) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!count) return fail(UIE_BadValue, "null pointer");
    *count = 0;
    for (const auto& item : c->items)
        *count += item.checked ? 1 : 0;
    return ok();
}

// Gives -1 when the list is empty or has been cleared.
int GetCtrlIndex(int panel, int control, int* index) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!index) return fail(UIE_BadValue, "null pointer");
    *index = c->index;
    return ok();
}

// Moves the current item without firing a commit, and tells the view through control_changed
// rather than list_changed.
int SetCtrlIndex(int panel, int control, int index) {
    Panel* p = nullptr;
    Control* c = list(panel, control, &p);
    if (!c) return last_code();
    if (!valid(*c, index)) return bad_index(*p, *c, index);
    c->index = index;
    view().control_changed(*p, *c);
    return ok();
}
