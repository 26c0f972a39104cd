// Panels: loading from the resource tables (refusing a table that would misbehave later),
// showing, hiding, discarding, and the panel attributes.
#include <set>

#include "model.h"
#include "view.h"

using namespace qvui;

namespace {

// Returns 0 when started, so callers write if (int e = require_init()) return e.
int require_init() {
    return rt().initialized ? ok() : fail(UIE_NotInitialized, "the user interface run-time is not started");
}

// A table with a duplicate control number or a callback nobody registered would fail on the
// operator's first click; refuse it at load, naming the panel and the control.
int check_panel_def(const PanelDef& def) {
    // A panel callback name is checked whenever present, while a control's empty callback name is
    // skipped. A set of numbers already seen finds duplicates, so the first clash is reported.
    const std::string panel = def.constant ? def.constant : "?";
    if (def.callback && !find_panel_callback(def.callback))
        return fail(UIE_BadResource, "panel " + panel + ": unknown callback " + def.callback);
    std::set<int> seen;
    for (const auto& c : def.controls) {
        const std::string where = "panel " + panel + " control " + std::to_string(c.id) + " (" +
                                  (c.constant ? c.constant : "?") + ")";
        if (!seen.insert(c.id).second) return fail(UIE_BadResource, where + ": duplicate control number");
        if (c.callback && *c.callback && !find_ctrl_callback(c.callback))
            return fail(UIE_BadResource, where + ": unknown callback " + c.callback);
    }
    return ok();
}

// Null strings become empty. A text box's initial text moves into its lines, a text message
// without text shows its label, and a numeric display is always an indicator.
Control make_control(const ControlDef& d) {
    Control c;
    c.id = d.id;
    c.constant = d.constant ? d.constant : "";
    c.kind = d.kind;
    c.label = d.label ? d.label : "";
    if (d.callback && *d.callback) {
        c.callbackName = d.callback;
        c.callback = find_ctrl_callback(d.callback);
    }
    c.value = d.value;
    c.text = d.text ? d.text : "";
    if (d.kind == CtrlKind::TextBox) {
        append_lines(c.lines, c.text, kTextBoxMaxLines);
        c.text.clear();
    }
    if (d.kind == CtrlKind::TextMessage && c.text.empty()) c.text = c.label;
    c.top = d.top;
    c.left = d.left;
    c.height = d.height;
    c.width = d.width;
    c.minimum = d.minimum;
    c.maximum = d.maximum;
    c.precision = d.precision;
    c.interval = d.interval;
    c.dimmed = d.dimmed != 0;
    c.visible = d.visible != 0;
    c.indicator = d.indicator != 0 || d.kind == CtrlKind::NumericDisplay;
    c.maxLength = d.maxLength;
    return c;
}

// Child handles are collected before any discard, because each discard erases from the map being
// scanned. The map is searched again afterwards, and a handle already gone just returns. The view
// hears of the panel before erasure, so it can still read it.
void discard_panel(int handle) {
    auto& r = rt();
    // Children first; then the menu bar attached to the panel.
    std::vector<int> children;
    for (const auto& [h, p] : r.panels)
        if (p->parent == handle) children.push_back(h);
    for (int h : children)
        discard_panel(h);
    auto it = r.panels.find(handle);
    if (it == r.panels.end()) return;
    if (it->second->menuBar) DiscardMenuBar(it->second->menuBar);
    view().panel_discarded(*it->second);
    r.panels.erase(it);
    if (r.activePanel == handle) r.activePanel = 0;
}

} // namespace

// Parent 0 makes a top-level panel; any other parent must be live. The table is checked before
// anything is built, so a refused table leaves no half-made panel. Handles come from a counter and
// are not reused.
int LoadPanel(int parentPanel, const char* fileName, int resourceId) {
    if (int e = require_init()) return e;
    if (parentPanel != 0 && !find_panel(parentPanel)) return UIE_BadPanelHandle;
    const std::string file = fileName ? fileName : "";
    const PanelDef* def = find_panel_def(file, resourceId);
    if (!def)
        return fail(UIE_ResourceNotFound, "no panel " + std::to_string(resourceId) + " in resource " + file);
    if (int e = check_panel_def(*def)) return e;

    auto& r = rt();
    auto p = std::make_unique<Panel>();
    p->handle = r.nextPanel++;
    p->parent = parentPanel;
    p->resourceId = resourceId;
    p->fileName = file;
    p->constant = def->constant ? def->constant : "";
    p->title = def->title ? def->title : "";
    p->top = def->top;
    p->left = def->left;
    p->height = def->height;
    p->width = def->width;
    if (def->callback) {
        p->callbackName = def->callback;
        p->callback = find_panel_callback(def->callback);
    }
    // byId holds each control's position; with the vector reserved and not grown later, pointers
    // from find stay valid for the panel's life.
    p->controls.reserve(def->controls.size());
    for (const auto& cd : def->controls) {
        p->byId[cd.id] = p->controls.size();
        p->controls.push_back(make_control(cd));
    }
    const int handle = p->handle;
    // Moving the unique_ptr keeps the panel's address, so the reference is still good; the view
    // learns of the panel only once the map owns it.
    Panel& ref = *p;
    r.panels[handle] = std::move(p);
    view().panel_created(ref);
    return handle;
}

// Showing also makes the panel active and asks the view to raise it; HidePanel leaves the active
// panel as it is.
int DisplayPanel(int panel) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    p->visible = true;
    rt().activePanel = panel;
    view().panel_changed(*p);
    view().panel_raised(*p);
    return ok();
}

int HidePanel(int panel) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    p->visible = false;
    view().panel_changed(*p);
    return ok();
}

// The handle is checked here so a bad one reports its error; discard_panel returns silently.
int DiscardPanel(int panel) {
    if (!find_panel(panel)) return UIE_BadPanelHandle;
    discard_panel(panel);
    return ok();
}

int SetActivePanel(int panel) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    rt().activePanel = panel;
    view().panel_raised(*p);
    return ok();
}

int GetActivePanel() {
    return rt().activePanel;
}

namespace {
int* panel_int_attr(Panel& p, int attr) {
    switch (attr) {
    case ATTR_TOP:
        return &p.top;
    case ATTR_LEFT:
        return &p.left;
    case ATTR_WIDTH:
        return &p.width;
    case ATTR_HEIGHT:
        return &p.height;
    default:
        return nullptr;
    }
}
} // namespace

int SetPanelAttribute(int panel, int attr, int value) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    if (int* field = panel_int_attr(*p, attr)) {
        // Only sizes are checked: negative is refused and zero accepted, while top and left take
        // any value. Each accepted change reaches the view once.
        if ((attr == ATTR_WIDTH || attr == ATTR_HEIGHT) && value < 0)
            return fail(UIE_BadValue, "panel " + p->constant + ": negative size");
        *field = value;
    } else if (attr == ATTR_VISIBLE) {
        p->visible = value != 0;
    } else if (attr == ATTR_DIMMED) {
        p->dimmed = value != 0;
    } else if (attr == ATTR_TITLEBAR_VISIBLE) {
        p->titleBar = value != 0;
    } else {
        return fail(UIE_BadAttribute, "panel " + p->constant + ": attribute " + std::to_string(attr));
    }
    view().panel_changed(*p);
    return ok();
}

int SetPanelAttribute(int panel, int attr, const char* value) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    if (attr != ATTR_TITLE)
        return fail(UIE_BadAttribute, "panel " + p->constant + ": attribute " + std::to_string(attr));
    p->title = value ? value : "";
    view().panel_changed(*p);
    return ok();
}

// Boolean attributes come back as 0 or 1.
int GetPanelAttribute(int panel, int attr, int* value) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    if (!value) return fail(UIE_BadValue, "null pointer");
    if (int* field = panel_int_attr(*p, attr))
        *value = *field;
    else if (attr == ATTR_VISIBLE)
        *value = p->visible;
    else if (attr == ATTR_DIMMED)
        *value = p->dimmed;
    else if (attr == ATTR_TITLEBAR_VISIBLE)
        *value = p->titleBar;
    else
        return fail(UIE_BadAttribute, "panel " + p->constant + ": attribute " + std::to_string(attr));
    return ok();
}

// Only the title can be set as text, but the constant and callback names can also be read.
int GetPanelAttribute(int panel, int attr, std::string* value) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    if (!value) return fail(UIE_BadValue, "null pointer");
    if (attr == ATTR_TITLE)
        *value = p->title;
    else if (attr == ATTR_CONSTANT_NAME)
        *value = p->constant;
    else if (attr == ATTR_CALLBACK_NAME)
        *value = p->callbackName;
    else
        return fail(UIE_BadAttribute, "panel " + p->constant + ": attribute " + std::to_string(attr));
    return ok();
}

// The view makes the image; this checks the handle and that a path was given.
int SavePanelImage(int panel, const char* pngPath) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    if (!pngPath || !*pngPath) return fail(UIE_FileError, "no image file named");
    return view().save_panel_image(*p, pngPath);
}
