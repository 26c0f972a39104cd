// Menu bars: loaded from the tables, items added, inserted and removed at run time (the
// Resources menu lists the modules found).
#include <algorithm>
#include <set>

#include "model.h"
#include "view.h"

using namespace qvui;

namespace {

// Builds the error prefix; "?" stands in for a missing constant name.
std::string where(const MenuBarDef& def, const MenuDef& m) {
    return "menu bar " + std::string(def.constant ? def.constant : "?") + " item " + std::to_string(m.id) +
           " (" + (m.constant ? m.constant : "?") + ")";
}

// Uses two passes because a menu may appear in the table after its children. Ids must be positive
// and unique, and parent 0 means the top level. Only items with a non-empty callback name are
// checked, and that name must resolve through find_menu_callback.
int check_menubar_def(const MenuBarDef& def) {
    std::set<int> ids, menus;
    for (const auto& m : def.items) {
        if (m.id <= 0 || !ids.insert(m.id).second)
            return fail(UIE_BadResource, where(def, m) + ": duplicate or bad item id");
        if (m.kind == MenuKind::Menu) menus.insert(m.id);
    }
    for (const auto& m : def.items) {
        if (m.parent != 0 && !menus.count(m.parent))
            return fail(UIE_BadResource,
                        where(def, m) + ": parent " + std::to_string(m.parent) + " is not a menu");
        if (m.kind == MenuKind::Item && m.callback && *m.callback && !find_menu_callback(m.callback))
            return fail(UIE_BadResource, where(def, m) + ": unknown callback " + m.callback);
    }
    return ok();
}

// *bar is written only on success. A missing bar returns null without adding an error message
// here.
MenuItem* menu_item(int menuBar, int item, MenuBar** bar) {
    MenuBar* mb = find_menubar(menuBar);
    if (!mb) return nullptr;
    MenuItem* m = mb->find(item);
    if (!m) {
        fail(UIE_BadMenuItem, "menu bar " + mb->constant + ": no item " + std::to_string(item));
        return nullptr;
    }
    if (bar) *bar = mb;
    return m;
}

// The out.count test stops a parent cycle from recursing forever, and the starting id is always
// included.
void collect_descendants(const MenuBar& mb, int id, std::set<int>& out) {
    out.insert(id);
    for (const auto& m : mb.items)
        if (m.parent == id && !out.count(m.id)) collect_descendants(mb, m.id, out);
}

} // namespace

// The table is validated before any state changes, so a bad table leaves no bar behind. Panel 0
// loads a bar that is attached to no panel. On success it returns the new handle, not ok().
int LoadMenuBar(int panel, const char* fileName, int resourceId) {
    if (!rt().initialized) return fail(UIE_NotInitialized, "the user interface run-time is not started");
    Panel* p = nullptr;
    if (panel != 0 && !(p = find_panel(panel))) return UIE_BadPanelHandle;
    const std::string file = fileName ? fileName : "";
    const MenuBarDef* def = find_menubar_def(file, resourceId);
    if (!def)
        return fail(UIE_ResourceNotFound,
                    "no menu bar " + std::to_string(resourceId) + " in resource " + file);
    if (int e = check_menubar_def(*def)) return e;

    auto& r = rt();
    auto mb = std::make_unique<MenuBar>();
    mb->handle = r.nextMenuBar++;
    mb->panel = panel;
    mb->constant = def->constant ? def->constant : "";
    for (const auto& d : def->items) {
        MenuItem m;
        m.id = d.id;
        m.parent = d.parent;
        m.kind = d.kind;
        m.constant = d.constant ? d.constant : "";
        m.label = d.label ? d.label : "";
        if (d.callback && *d.callback) {
            m.callbackName = d.callback;
            m.callback = find_menu_callback(d.callback);
        }
        m.dimmed = d.dimmed != 0;
        // nextId ends one past the largest table id, so items added later by NewMenuItem never
        // collide with loaded ones.
        mb->nextId = std::max(mb->nextId, d.id + 1);
        mb->items.push_back(std::move(m));
    }
    const int handle = mb->handle;
    MenuBar& ref = *mb;
    r.menuBars[handle] = std::move(mb);
    if (p) {
        // The old bar is discarded first, because DiscardMenuBar clears p->menuBar while it still
        // names the old bar; the new handle is stored only after that.
        if (p->menuBar) DiscardMenuBar(p->menuBar);
        p->menuBar = handle;
    }
    view().menubar_changed(ref);
    return handle;
}

// The panel's reference is cleared only if it still names this bar. The view is told before the
// erase, while mb is still valid.
int DiscardMenuBar(int menuBar) {
    MenuBar* mb = find_menubar(menuBar);
    if (!mb) return UIE_BadMenuBar;
    auto& r = rt();
    if (auto it = r.panels.find(mb->panel); it != r.panels.end() && it->second->menuBar == menuBar)
        it->second->menuBar = 0;
    view().menubar_discarded(*mb);
    r.menuBars.erase(menuBar);
    return ok();
}

// The new item goes under menuId. With beforeItem -1 it is appended at the end of the bar's item
// list; otherwise beforeItem must be a direct child of menuId. Returns the new item's id. Ids come
// from nextId and are never reused, even after DiscardMenuItem.
int NewMenuItem(int menuBar, int menuId, const char* label, int beforeItem, MenuCallbackPtr callback,
                void* callbackData) {
    MenuBar* mb = nullptr;
    MenuItem* menu = menu_item(menuBar, menuId, &mb);
    if (!menu) return last_code();
    if (menu->kind != MenuKind::Menu)
        return fail(UIE_BadMenuItem,
                    "menu bar " + mb->constant + ": item " + std::to_string(menuId) + " is not a menu");
    auto pos = mb->items.end();
    if (beforeItem != -1) {
        pos = std::find_if(mb->items.begin(), mb->items.end(),
                           [&](const MenuItem& m) { return m.id == beforeItem && m.parent == menuId; });
        if (pos == mb->items.end())
            return fail(UIE_BadMenuItem, "menu bar " + mb->constant + ": no item " +
                                             std::to_string(beforeItem) + " in menu " +
                                             std::to_string(menuId));
    }
    MenuItem m;
    m.id = mb->nextId++;
    m.parent = menuId;
    m.kind = MenuKind::Item;
    m.label = label ? label : "";
    m.callback = callback;
    m.callbackData = callbackData;
    const int id = m.id;
    mb->items.insert(pos, std::move(m));
    view().menubar_changed(*mb);
    return id;
}

// Removes the item together with every item under it, at any depth.
int DiscardMenuItem(int menuBar, int menuItem) {
    MenuBar* mb = nullptr;
    if (!menu_item(menuBar, menuItem, &mb)) return last_code();
    std::set<int> gone;
    collect_descendants(*mb, menuItem, gone);
    std::erase_if(mb->items, [&](const MenuItem& m) { return gone.count(m.id) != 0; });
    view().menubar_changed(*mb);
    return ok();
}

// Only dimmed, checked and visible can be set as numbers; any nonzero value means on.
int SetMenuBarAttribute(int menuBar, int menuItem, int attr, int value) {
    MenuBar* mb = nullptr;
    MenuItem* m = menu_item(menuBar, menuItem, &mb);
    if (!m) return last_code();
    switch (attr) {
    case ATTR_DIMMED:
        m->dimmed = value != 0;
        break;
    case ATTR_CHECKED:
        m->checked = value != 0;
        break;
    case ATTR_VISIBLE:
        m->visible = value != 0;
        break;
    default:
        return fail(UIE_BadAttribute, "menu bar " + mb->constant + ": attribute " + std::to_string(attr));
    }
    view().menubar_changed(*mb);
    return ok();
}

// Only the label can be set as text; a null value gives an empty label.
int SetMenuBarAttribute(int menuBar, int menuItem, int attr, const char* value) {
    MenuBar* mb = nullptr;
    MenuItem* m = menu_item(menuBar, menuItem, &mb);
    if (!m) return last_code();
    if (attr != ATTR_LABEL_TEXT)
        return fail(UIE_BadAttribute, "menu bar " + mb->constant + ": attribute " + std::to_string(attr));
    m->label = value ? value : "";
    view().menubar_changed(*mb);
    return ok();
}

// Reports 0 or 1 for the same three attributes the numeric setter accepts.
int GetMenuBarAttribute(int menuBar, int menuItem, int attr, int* value) {
    MenuBar* mb = nullptr;
    MenuItem* m = menu_item(menuBar, menuItem, &mb);
    if (!m) return last_code();
    if (!value) return fail(UIE_BadValue, "null pointer");
    switch (attr) {
    case ATTR_DIMMED:
        *value = m->dimmed;
        break;
    case ATTR_CHECKED:
        *value = m->checked;
        break;
    case ATTR_VISIBLE:
        *value = m->visible;
        break;
    default:
        return fail(UIE_BadAttribute, "menu bar " + mb->constant + ": attribute " + std::to_string(attr));
    }
    return ok();
}

// For items added by NewMenuItem, the constant and callback names are empty, because only
// LoadMenuBar fills them.
int GetMenuBarAttribute(int menuBar, int menuItem, int attr, std::string* value) {
    MenuBar* mb = nullptr;
    MenuItem* m = menu_item(menuBar, menuItem, &mb);
    if (!m) return last_code();
    if (!value) return fail(UIE_BadValue, "null pointer");
    switch (attr) {
    case ATTR_LABEL_TEXT:
        *value = m->label;
        break;
    case ATTR_CONSTANT_NAME:
        *value = m->constant;
        break;
    case ATTR_CALLBACK_NAME:
        *value = m->callbackName;
        break;
    default:
        return fail(UIE_BadAttribute, "menu bar " + mb->constant + ": attribute " + std::to_string(attr));
    }
    return ok();
}

// menuId 0 lists the top level. Ids are listed in the bar's stored order, which reflects
// NewMenuItem's beforeItem placement. The output is cleared first, so it holds only this call's
// result.
int GetMenuItems(int menuBar, int menuId, std::vector<int>* items) {
    MenuBar* mb = find_menubar(menuBar);
    if (!mb) return UIE_BadMenuBar;
    if (menuId != 0 && !mb->find(menuId))
        return fail(UIE_BadMenuItem, "menu bar " + mb->constant + ": no item " + std::to_string(menuId));
    if (!items) return fail(UIE_BadValue, "null pointer");
    items->clear();
    for (const auto& m : mb->items)
        if (m.parent == menuId) items->push_back(m.id);
    return ok();
}
