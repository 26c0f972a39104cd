// The run-time's one model: panels, controls, menu bars, the console, the loops and the popup
// answers. Both views read it; only the core changes it (the Qt view reports operator actions
// back through the core).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/ui.h"

namespace qvui {

class View;

// Lines kept by a text box; the Qt view's block limit is the same, so both views agree and a
// long scan cannot eat the memory.
inline constexpr int kTextBoxMaxLines = 100000;
inline constexpr int kConsoleDefaultMaxLines = 10000;

struct ListItem {
    std::string label; // raw, with colour prefixes and tab codes
    int value = 0;
    bool checked = false;
};

struct Control {
    int id = 0;
    std::string constant;
    CtrlKind kind = CtrlKind::Numeric;
    std::string label;
    std::string callbackName;
    CtrlCallbackPtr callback = nullptr;

    double value = 0;                // numerics, check box, toggle, LED
    std::string text;                // string, text message
    std::deque<std::string> lines{}; // text box; the last entry is the line being written
    std::vector<ListItem> items;     // list box, ring
    int index = -1;                  // current item of a list box or ring
    ChartData chart;                 // chart

    int top = 0, left = 0, height = 0, width = 0;
    double minimum = 0, maximum = 0;
    int precision = 0;
    double interval = 0;
    bool enabled = true; // timers
    bool dimmed = false, visible = true, indicator = false;
    int maxLength = 0;
    int onColor = VAL_GREEN, offColor = 0x404040;
    int textColor = VAL_BLACK, bgColor = VAL_WHITE, frameColor = VAL_LT_GRAY;

    double nextTick = -1;    // headless timers: when the next tick is due (clock seconds; -1 = not armed)
    bool inCallback = false; // a timer does not tick again from inside its own callback
};

struct Panel {
    int handle = 0;
    int parent = 0;
    int resourceId = 0;
    std::string fileName, constant, title;
    int top = 0, left = 0, height = 0, width = 0;
    bool visible = false, dimmed = false;
    bool titleBar = true; // a child panel shows its title in a strip
    std::string callbackName;
    PanelCallbackPtr callback = nullptr;
    std::vector<Control> controls; // resource order; never grows after load
    std::unordered_map<int, std::size_t> byId;
    int activeCtrl = 0;
    int menuBar = 0;

    Control* find(int id) {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : &controls[it->second];
    }
};

struct MenuItem {
    int id = 0;
    int parent = 0;
    MenuKind kind = MenuKind::Item;
    std::string constant, label, callbackName;
    MenuCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    bool dimmed = false, checked = false, visible = true;
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    std::string constant;
    std::vector<MenuItem> items; // display order within each parent
    int nextId = 1;

    MenuItem* find(int id) {
        for (auto& m : items)
            if (m.id == id) return &m;
        return nullptr;
    }
};

struct ConsoleState {
    std::deque<std::string> lines{std::string()}; // last entry: the line being written
    int maxLines = kConsoleDefaultMaxLines;
    bool bringToFront = true, showLineNumbers = false, visible = false;
    int top = 25, left = 5, height = 650, width = 1270;
};

struct LoopFrame {
    bool quit = false;
    int code = 0;
};

struct PopupState {
    std::vector<std::pair<std::string, std::string>> rules;
    std::map<std::string, std::size_t> ruleUses; // answers already taken, by title part
    std::deque<std::string> queue;
    ui_headless::Unanswered policy = ui_headless::Unanswered::TakeDefault;
    std::vector<ui_headless::PopupRecord> log;
    std::vector<ui_headless::PopupRecord> unanswered;
    std::function<void(const ui_headless::PopupRecord&)> observer;
};

struct Runtime {
    Runtime() = default;
    Runtime(Runtime&&) = default;
    Runtime& operator=(Runtime&&) = default;
    // At process exit the window system may be gone before this static is destroyed: windows
    // still open then are left to the operating system (CloseCVIRTE deletes them properly).
    ~Runtime() { (void)view.release(); }

    bool initialized = false;
    UiBackend backend = UiBackend::Headless;
    std::unique_ptr<View> view;
    std::map<int, std::unique_ptr<Panel>> panels;
    std::map<int, std::unique_ptr<MenuBar>> menuBars;
    int nextPanel = 1, nextMenuBar = 1;
    int activePanel = 0;
    std::vector<LoopFrame> loops;
    std::deque<std::function<void()>> posted;
    std::function<void()> processHook;
    bool inHook = false;
    ConsoleState console;
    GridPicture grid;
    bool gridVisible = false;
    bool gridRaise = false; // ShowGridWindow brings the window to the front, an update does not
    std::function<void(std::string_view)> consoleSink;
    std::function<void(int, int, std::string_view)> textBoxSink;
    PopupState popups;
};

Runtime& rt();
View& view();

// Error reporting: set the text GetUILastErrorText returns and pass the code through.
int fail(int code, std::string text);
int ok();
// The code of the last failure (look-ups below report theirs through it).
int last_code();

// Look-ups that set the error text on failure.
Panel* find_panel(int handle);
Control* find_control(int panel, int control, Panel** owner = nullptr);
MenuBar* find_menubar(int handle);
std::string describe(const Panel& p, const Control& c); // "panel IVPUI control 32 (RUNBUTTON)"

// Calls a control's callback; safe when the callback discards the panel.
void fire_ctrl(int panel, int control, int event, int data1 = 0, int data2 = 0);
void fire_panel(int panel, int event);
void fire_menu(int menuBar, int item);

// Operator-side change of a value (views and ui_headless): clamps and stores without callbacks.
int store_numeric(Control& c, double v);
void store_string(Control& c, std::string v, bool byOperator);

// Text kept by text boxes and the console, bounded by line count.
void append_lines(std::deque<std::string>& lines, std::string_view text, std::size_t maxLines);
std::string join_lines(const std::deque<std::string>& lines);
int count_lines(const std::deque<std::string>& lines);

// Resources and callback registries (function-local statics: registrations come from static
// initialisers in other files).
const PanelDef* find_panel_def(const std::string& file, int resourceId);
const MenuBarDef* find_menubar_def(const std::string& file, int resourceId);
CtrlCallbackPtr find_ctrl_callback(const std::string& name);
MenuCallbackPtr find_menu_callback(const std::string& name);
PanelCallbackPtr find_panel_callback(const std::string& name);

// The operator clicked a grid cell with this key (views and ui_headless).
void fire_grid_cell(const std::string& key);
bool grid_cells_pickable();

// Headless timers: tick every enabled timer that is due.
void tick_timers();
// Runs one posted operator action; false when none is left.
bool run_one_posted();

void reset_popups();

} // namespace qvui
