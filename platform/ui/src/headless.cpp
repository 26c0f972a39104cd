// Operator actions for tests and batch mode. They obey the same rules an operator meets at the
// panel: a dimmed, hidden or indicator control cannot be operated, a dimmed menu item cannot be
// picked.
#include <cstdlib>

#include "model.h"
#include "view.h"

using namespace qvui;

namespace {

// When find_control fails, this returns null and callers return last_code(). The checks run in a
// fixed order, so a control that is both dimmed and hidden is reported as dimmed.
Control* operable(int panel, int control, Panel** p) {
    Control* c = find_control(panel, control, p);
    if (!c) return nullptr;
    const char* why = c->dimmed ? "dimmed" : !c->visible ? "hidden" : c->indicator ? "an indicator" : nullptr;
    if (why) {
        fail(UIE_BadControl, describe(**p, *c) + ": cannot be operated, it is " + why);
        return nullptr;
    }
    return c;
}

// Tells the view of the new value, then fires EVENT_COMMIT with data1, which is the clicked index
// for list boxes and 0 otherwise. It returns ok whatever the callback does.
int commit(int panel, Panel& p, Control& c, int data1 = 0) {
    const int id = c.id;
    view().control_changed(p, c);
    fire_ctrl(panel, id, EVENT_COMMIT, data1);
    return ok();
}

// Walks from the item up through its parents; any dimmed or hidden step blocks the pick. A parent
// id that cannot be found ends the walk as not dimmed. The 64-step guard stops a parent cycle from
// looping forever.
bool menu_path_dimmed(MenuBar& mb, const MenuItem* m) {
    for (int guard = 0; m && guard < 64; ++guard) {
        if (m->dimmed || !m->visible) return true;
        m = m->parent ? mb.find(m->parent) : nullptr;
    }
    return false;
}

} // namespace

namespace ui_headless {

// A check box or toggle flips to 0 or 1 before the commit; any nonzero value counts as on, so 5
// becomes 0.
int PressButton(int panel, int control) {
    Panel* p = nullptr;
    Control* c = operable(panel, control, &p);
    if (!c) return last_code();
    switch (c->kind) {
    case CtrlKind::Button:
        break;
    case CtrlKind::CheckBox:
    case CtrlKind::Toggle:
        c->value = c->value != 0 ? 0 : 1;
        break;
    default:
        return fail(UIE_BadControl, describe(*p, *c) + ": not a button");
    }
    return commit(panel, *p, *c);
}

int CommitValue(int panel, int control, double value) {
    Panel* p = nullptr;
    Control* c = operable(panel, control, &p);
    if (!c) return last_code();
    if (c->kind == CtrlKind::String) {
        // String controls get std::to_string's text, so 2.5 is stored as "2.500000".
        store_string(*c, std::to_string(value), true);
    } else if (int e = store_numeric(*c, value)) {
        return fail(e, describe(*p, *c) + ": " + GetUILastErrorText());
    }
    return commit(panel, *p, *c);
}

int CommitValue(int panel, int control, const char* value) {
    Panel* p = nullptr;
    Control* c = operable(panel, control, &p);
    if (!c) return last_code();
    const std::string text = value ? value : "";
    if (c->kind == CtrlKind::String) {
        store_string(*c, text, true);
        return commit(panel, *p, *c);
    }
    // The whole text must parse. Leading blanks are accepted by strtod, but "3 " or "abc" are
    // rejected. The numeric overload then repeats the operability check.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        return fail(UIE_BadValue, describe(*p, *c) + ": \"" + text + "\" is not a number");
    return CommitValue(panel, control, v);
}

int ClickListItem(int panel, int control, int index) {
    Panel* p = nullptr;
    Control* c = operable(panel, control, &p);
    if (!c) return last_code();
    if (c->kind != CtrlKind::ListBox) return fail(UIE_BadControl, describe(*p, *c) + ": not a list box");
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        return fail(UIE_BadIndex, describe(*p, *c) + ": no item " + std::to_string(index));
    auto& item = c->items[static_cast<std::size_t>(index)];
    // Clicking toggles the item's check mark and makes it the current item; the commit carries the
    // index as data1.
    item.checked = !item.checked;
    c->index = index;
    view().list_changed(*p, *c);
    return commit(panel, *p, *c, index);
}

int PickMenuItem(int menuBar, int menuItem) {
    MenuBar* mb = find_menubar(menuBar);
    if (!mb) return UIE_BadMenuBar;
    MenuItem* m = mb->find(menuItem);
    // Only plain items can be picked; a submenu entry fails like a missing one.
    if (!m || m->kind != MenuKind::Item)
        return fail(UIE_BadMenuItem, "menu bar " + mb->constant + ": no item " + std::to_string(menuItem));
    if (menu_path_dimmed(*mb, m))
        return fail(UIE_BadMenuItem, "menu bar " + mb->constant + " item " + std::to_string(menuItem) + " (" +
                                         m->label + "): dimmed or hidden");
    fire_menu(menuBar, menuItem);
    return ok();
}

// Actions queue in order and run later, one at a time, from the event loops or
// ProcessSystemEvents.
void PostAction(std::function<void()> action) {
    rt().posted.push_back(std::move(action));
    view().wake();
}

// Only existence is checked now. Whether the control is operable is judged when the action runs,
// and that call's error code is discarded.
int PostPressButton(int panel, int control) {
    if (!find_control(panel, control)) return last_code();
    PostAction([panel, control] { PressButton(panel, control); });
    return ok();
}

// Checks only that the item exists; its kind and whether it is dimmed are checked when the posted
// pick runs.
int PostPickMenuItem(int menuBar, int menuItem) {
    MenuBar* mb = find_menubar(menuBar);
    if (!mb) return UIE_BadMenuBar;
    if (!mb->find(menuItem))
        return fail(UIE_BadMenuItem, "menu bar " + mb->constant + ": no item " + std::to_string(menuItem));
    PostAction([menuBar, menuItem] { PickMenuItem(menuBar, menuItem); });
    return ok();
}

// pump calls the hook once per pass and never re-enters it; an empty function disables it.
void SetProcessEventsHook(std::function<void()> hook) {
    rt().processHook = std::move(hook);
}

} // namespace ui_headless
