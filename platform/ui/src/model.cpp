/*
 * Keeps the run-time's shared state in function-local statics: the Runtime, the last error code
 * and text, the resource tables and one callback table per pointer type. Registrations made by
 * static initialisers in other files therefore find these tables already built. Look-ups by handle
 * record a failure through fail before returning null, so callers only pass the code on.
 * Operator-side stores check and clamp values without firing callbacks, and the line helpers keep
 * text bounded.
 */
#include "model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "view.h"

namespace qvui {

namespace {
// GetUILastErrorText hands out this buffer, which stays valid only until the next fail call
// replaces it.
std::string& last_error() {
    static std::string text;
    return text;
}
int& last_error_code() {
    static int code = UIE_NoError;
    return code;
}
} // namespace

int last_code() {
    return last_error_code();
}

Runtime& rt() {
    static Runtime runtime;
    return runtime;
}

// With no view installed in the Runtime, calls go to one default-constructed View held here, so
// callers never test for null.
View& view() {
    static View headless;
    auto& r = rt();
    return r.view ? *r.view : headless;
}

// Returns the code it records, so a caller can write return fail(...). Nothing clears the text, so
// it describes the last failure, not the last call.
int fail(int code, std::string text) {
    last_error_code() = code;
    last_error() = std::move(text);
    return code;
}

int ok() {
    return UIE_NoError;
}

Panel* find_panel(int handle) {
    auto& panels = rt().panels;
    auto it = panels.find(handle);
    if (it == panels.end()) {
        fail(UIE_BadPanelHandle, "bad panel handle " + std::to_string(handle));
        return nullptr;
    }
    return it->second.get();
}

// The owner out-pointer is written only on success; a bad panel handle leaves the panel's error
// text, a missing control number the control's.
Control* find_control(int panel, int control, Panel** owner) {
    Panel* p = find_panel(panel);
    if (!p) return nullptr;
    Control* c = p->find(control);
    if (!c) {
        fail(UIE_BadControl, "panel " + p->constant + ": no control " + std::to_string(control));
        return nullptr;
    }
    if (owner) *owner = p;
    return c;
}

MenuBar* find_menubar(int handle) {
    auto& bars = rt().menuBars;
    auto it = bars.find(handle);
    if (it == bars.end()) {
        fail(UIE_BadMenuBar, "bad menu bar handle " + std::to_string(handle));
        return nullptr;
    }
    return it->second.get();
}

std::string describe(const Panel& p, const Control& c) {
    return "panel " + p.constant + " control " + std::to_string(c.id) + " (" + c.constant + ")";
}

// Passes null callback data; a bad handle sets the error text, while a control without a callback
// is ignored silently.
void fire_ctrl(int panel, int control, int event, int data1, int data2) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c || !c->callback) return;
    CtrlCallbackPtr fn = c->callback; // the callback may discard the panel: touch nothing after
    fn(panel, control, event, nullptr, data1, data2);
}

void fire_panel(int panel, int event) {
    Panel* p = find_panel(panel);
    if (!p || !p->callback) return;
    PanelCallbackPtr fn = p->callback;
    fn(panel, event, nullptr, 0, 0);
}

// Unlike control and panel callbacks, a menu callback gets the item's stored callback data and the
// bar's panel.
void fire_menu(int menuBar, int item) {
    MenuBar* mb = find_menubar(menuBar);
    if (!mb) return;
    MenuItem* m = mb->find(item);
    if (!m || !m->callback) return;
    MenuCallbackPtr fn = m->callback;
    fn(menuBar, item, m->callbackData, mb->panel);
}

// NaN is refused first. Check boxes, toggles and LEDs store 0 or 1. Rings and list boxes round to
// an item index, so with 3 items 1.6 selects 2, and 2.6 rounds to 3 and fails. Other kinds clamp
// only when a range is set, so minimum 0 and maximum 10 turn 12 into 10.
int store_numeric(Control& c, double v) {
    if (std::isnan(v)) return fail(UIE_BadValue, "not a number");
    switch (c.kind) {
    case CtrlKind::CheckBox:
    case CtrlKind::Toggle:
    case CtrlKind::Led:
        c.value = v != 0 ? 1 : 0;
        break;
    case CtrlKind::Ring:
    case CtrlKind::ListBox: {
        const int n = static_cast<int>(c.items.size());
        const int i = static_cast<int>(std::lround(v));
        if (n == 0 || i < 0 || i >= n)
            return fail(UIE_BadIndex, "index " + std::to_string(i) + " out of range");
        c.index = i;
        break;
    }
    default:
        if (c.minimum != 0 || c.maximum != 0) v = std::clamp(v, c.minimum, c.maximum);
        c.value = v;
    }
    return ok();
}

void store_string(Control& c, std::string v, bool byOperator) {
    if (byOperator) {
        // Operator input is cut to maxLength, or 255 when no positive limit is set; program-side
        // stores keep the whole string.
        const std::size_t limit = c.maxLength > 0 ? static_cast<std::size_t>(c.maxLength) : 255;
        if (v.size() > limit) v.resize(limit);
    }
    c.text = std::move(v);
}

// Appending "a\nb" to ["x"] gives ["xa", "b"]. With maxLines 2, ["a", "b", ""] is kept, but
// writing "c" makes ["a", "b", "c"] and drops "a".
void append_lines(std::deque<std::string>& lines, std::string_view text, std::size_t maxLines) {
    if (lines.empty()) lines.emplace_back();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.back().append(text.substr(pos));
            break;
        }
        lines.back().append(text.substr(pos, nl - pos));
        lines.emplace_back();
        pos = nl + 1;
    }
    // The entry being written counts only once it holds text.
    while (lines.size() > maxLines + 1 || (lines.size() == maxLines + 1 && !lines.back().empty()))
        lines.pop_front();
}

// Joins with newlines and no trailing one, so ["a", "b", ""] gives "a\nb\n".
std::string join_lines(const std::deque<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& l : lines)
        size += l.size() + 1;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// An empty line being written is not counted: ["a", "b", ""] and ["a", "b"] both count 2.
int count_lines(const std::deque<std::string>& lines) {
    if (lines.empty()) return 0;
    return static_cast<int>(lines.size()) - (lines.back().empty() ? 1 : 0);
}

// ---- registries --------------------------------------------------------------------------------

namespace {
struct ResourceFile {
    std::vector<PanelDef> panels;
    std::vector<MenuBarDef> menuBars;
};
std::map<std::string, ResourceFile>& resources() {
    static std::map<std::string, ResourceFile> table;
    return table;
}
// One table per pointer type, so a control callback and a menu callback may share a name;
// registering a name again replaces its function.
template <typename Fn> std::map<std::string, Fn>& callbacks() {
    static std::map<std::string, Fn> table;
    return table;
}
template <typename Fn> Fn lookup(const std::string& name) {
    auto& t = callbacks<Fn>();
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}
} // namespace

// Points into the file's stored vector, which registering the same file name again reassigns.
const PanelDef* find_panel_def(const std::string& file, int resourceId) {
    auto it = resources().find(file);
    if (it == resources().end()) return nullptr;
    for (const auto& p : it->second.panels)
        if (p.resourceId == resourceId) return &p;
    return nullptr;
}

const MenuBarDef* find_menubar_def(const std::string& file, int resourceId) {
    auto it = resources().find(file);
    if (it == resources().end()) return nullptr;
    for (const auto& m : it->second.menuBars)
        if (m.resourceId == resourceId) return &m;
    return nullptr;
}

CtrlCallbackPtr find_ctrl_callback(const std::string& name) {
    return lookup<CtrlCallbackPtr>(name);
}
MenuCallbackPtr find_menu_callback(const std::string& name) {
    return lookup<MenuCallbackPtr>(name);
}
PanelCallbackPtr find_panel_callback(const std::string& name) {
    return lookup<PanelCallbackPtr>(name);
}

} // namespace qvui

using namespace qvui;

void RegisterCtrlCallback(const char* name, CtrlCallbackPtr fn) {
    if (name) callbacks<CtrlCallbackPtr>()[name] = fn;
}
void RegisterMenuCallback(const char* name, MenuCallbackPtr fn) {
    if (name) callbacks<MenuCallbackPtr>()[name] = fn;
}
void RegisterPanelCallback(const char* name, PanelCallbackPtr fn) {
    if (name) callbacks<PanelCallbackPtr>()[name] = fn;
}

// The tables are copied, replacing whatever was registered under that file name before.
void RegisterUIResource(const char* fileName, std::span<const PanelDef> panels,
                        std::span<const MenuBarDef> menuBars) {
    if (!fileName) return;
    auto& f = resources()[fileName];
    f.panels.assign(panels.begin(), panels.end());
    f.menuBars.assign(menuBars.begin(), menuBars.end());
}

const char* GetUILastErrorText() {
    return last_error().c_str();
}

const char* GetUILErrorString(int error) {
    switch (error) {
    case UIE_NoError:
        return "No error";
    case UIE_BadPanelHandle:
        return "Bad panel handle";
    case UIE_BadControl:
        return "Control does not exist";
    case UIE_ResourceNotFound:
        return "Resource not found";
    case UIE_BadResource:
        return "Bad resource table";
    case UIE_BadMenuBar:
        return "Bad menu bar handle";
    case UIE_BadMenuItem:
        return "Bad menu item";
    case UIE_BadIndex:
        return "Index out of range";
    case UIE_BadAttribute:
        return "Invalid attribute";
    case UIE_NotInitialized:
        return "User interface not initialized";
    case UIE_FileError:
        return "File error";
    case UIE_BadValue:
        return "Invalid value";
    default:
        return "Unknown error";
    }
}
