// The panel run-time: panels and menu bars loaded from resource tables, controls addressed
// by number, callbacks bound by name, commit events, nested event loops, popups, panel state
// and the console window. One model; a Qt view or no view at all (headless).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- events, callbacks ---------------------------------------------------------------------

enum UiEvent {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,
    EVENT_VAL_CHANGED = 2,
    EVENT_LEFT_CLICK = 3,
    EVENT_GOT_FOCUS = 4,
    EVENT_LOST_FOCUS = 5,
    EVENT_CLOSE = 6,
    EVENT_TIMER_TICK = 15,
};

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void* callbackData, int panel);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Callbacks are found by name when a panel or menu bar is loaded. Registering a name twice
// replaces the earlier function.
void RegisterCtrlCallback(const char* name, CtrlCallbackPtr fn);
void RegisterMenuCallback(const char* name, MenuCallbackPtr fn);
// Panel callbacks (PanelDef::callback): EVENT_CLOSE when the operator closes the window.
void RegisterPanelCallback(const char* name, PanelCallbackPtr fn);

// ---- resource tables -----------------------------------------------------------------------

enum class CtrlKind {
    Numeric,        // numeric input
    NumericDisplay, // numeric, indicator only
    String,
    CheckBox,
    Toggle, // two labels: off / on ("log" / "log is ON"), separated by '|' in the label
    Led,
    TextBox,     // multi-line; SetCtrlVal appends
    ListBox,     // list box with check marks
    Ring,        // list of choices; value is the index
    Button,      // command button; commit on press
    TextMessage, // caption
    Timer,       // invisible; EVENT_TIMER_TICK every `interval` seconds while enabled
    Picture,
    Decoration,
    Chart, // line chart of numbered points (SetChartData)
};

struct ControlDef {
    int id;               // control number, unique within the panel
    const char* constant; // e.g. "RUNBUTTON"
    CtrlKind kind;
    const char* label;    // label as stored; "__" marks the next letter as shortcut
    const char* text;     // default string value (String, TextBox), may be nullptr
    double value;         // default numeric value (Numeric, CheckBox, Toggle, Led, Ring)
    const char* callback; // callback name or nullptr
    int top, left, height, width;
    double minimum = 0, maximum = 0; // numeric range; both 0 = unlimited
    int precision = 0;               // decimals shown for numerics
    double interval = 0;             // timer interval in seconds
    int dimmed = 0;                  // initial attributes
    int visible = 1;
    int indicator = 0; // operator cannot change it
    int maxLength = 0; // string controls: longest accepted text (0 = 255)
};

struct PanelDef {
    int resourceId;       // number under which the panel is loaded
    const char* constant; // e.g. "IVPUI"
    const char* title;
    int top, left, height, width;
    std::span<const ControlDef> controls;
    const char* callback = nullptr; // panel callback (close box), optional
};

enum class MenuKind { Menu, Item, Separator };

struct MenuDef {
    int id;     // menu item id, unique within the bar
    int parent; // 0 = top-level menu on the bar; else the id of the menu holding it
    MenuKind kind;
    const char* constant;
    const char* label;
    const char* callback; // items only; nullptr = none
    int dimmed = 0;
};

struct MenuBarDef {
    int resourceId;
    const char* constant;
    std::span<const MenuDef> items;
};

// A resource "file" is a named set of tables compiled into the program (e.g. "ruv_ui.uir").
void RegisterUIResource(const char* fileName, std::span<const PanelDef> panels,
                        std::span<const MenuBarDef> menuBars);

// ---- run-time start and backends -------------------------------------------------------------

enum class UiBackend { Headless, Qt };

// Starts the run-time. Qt needs a display (or QT_QPA_PLATFORM=offscreen). Returns 0 or a
// negative error. A second call with the same backend is harmless.
int InitCVIRTE(int argc, char** argv, UiBackend backend);
UiBackend CurrentUiBackend();
// Ends the run-time and discards all panels (used between tests and at exit).
void CloseCVIRTE();

// ---- errors --------------------------------------------------------------------------------

enum UiError {
    UIE_NoError = 0,
    UIE_BadPanelHandle = -1,
    UIE_BadControl = -2,
    UIE_ResourceNotFound = -3,
    UIE_BadResource = -4, // duplicate control number, unknown callback name...
    UIE_BadMenuBar = -5,
    UIE_BadMenuItem = -6,
    UIE_BadIndex = -7,
    UIE_BadAttribute = -8,
    UIE_NotInitialized = -9,
    UIE_FileError = -10,
    UIE_BadValue = -11,
};
// Text of the last error, naming the panel and control where it applies.
const char* GetUILastErrorText();
const char* GetUILErrorString(int error);

// ---- panels --------------------------------------------------------------------------------

// parent 0 = top-level. Returns a handle > 0 or a UiError.
int LoadPanel(int parentPanel, const char* fileName, int resourceId);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int SetActivePanel(int panel); // bring to the front
int GetActivePanel();
// Renders the panel (with its child panels and menu bar) to a PNG file, whether shown or not.
// Needs the Qt backend (QT_QPA_PLATFORM=offscreen will do); 0 or a UiError.
int SavePanelImage(int panel, const char* pngPath);

enum UiAttr {
    ATTR_DIMMED = 1,
    ATTR_VISIBLE,
    ATTR_LABEL_TEXT,
    ATTR_ON_COLOR,
    ATTR_OFF_COLOR,
    ATTR_TEXT_COLOR,
    ATTR_TEXT_BGCOLOR,
    ATTR_FRAME_COLOR,
    ATTR_CTRL_MODE, // 0 = normal, 1 = indicator
    ATTR_TITLE,     // panel title
    ATTR_TOP,
    ATTR_LEFT,
    ATTR_WIDTH,
    ATTR_HEIGHT,
    ATTR_ENABLED,  // timers
    ATTR_INTERVAL, // timers, double seconds
    ATTR_MAX_ENTRY_LENGTH,
    ATTR_CONSTANT_NAME,    // read only
    ATTR_CHECKED,          // menu items
    ATTR_CALLBACK_NAME,    // read only
    ATTR_TITLEBAR_VISIBLE, // panels: a child panel's title strip (the main window's frame has its own)
};

// Colours are 0xRRGGBB.
enum UiColor : int {
    VAL_BLACK = 0x000000,
    VAL_WHITE = 0xFFFFFF,
    VAL_RED = 0xFF0000,
    VAL_GREEN = 0x00FF00,
    VAL_BLUE = 0x0000FF,
    VAL_YELLOW = 0xFFFF00,
    VAL_GRAY = 0x808080,
    VAL_LT_GRAY = 0xCCCCCC,
};

int SetPanelAttribute(int panel, int attr, int value);
int SetPanelAttribute(int panel, int attr, const char* value);
int GetPanelAttribute(int panel, int attr, int* value);
int GetPanelAttribute(int panel, int attr, std::string* value);

// ---- controls ------------------------------------------------------------------------------

// Numeric kinds keep a double; check boxes, toggles and LEDs keep 0/1; strings keep text.
// SetCtrlVal on a text box appends the text; use ResetTextBox to replace it. A text box keeps
// its last 100000 lines. The numeric value of a ring or list box is its current index.
// Values set here never raise events; operator changes raise EVENT_COMMIT.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);
int SetCtrlVal(int panel, int control, const std::string& value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, short* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, std::string* value);
// Copies at most size-1 characters and terminates; a longer text is cut.
int GetCtrlVal(int panel, int control, char* value, std::size_t size);

int SetCtrlAttribute(int panel, int control, int attr, int value);
int SetCtrlAttribute(int panel, int control, int attr, double value);
int SetCtrlAttribute(int panel, int control, int attr, const char* value);
int GetCtrlAttribute(int panel, int control, int attr, int* value);
int GetCtrlAttribute(int panel, int control, int attr, double* value);
int GetCtrlAttribute(int panel, int control, int attr, std::string* value);

// Sets the operator focus (raises EVENT_LOST_FOCUS / EVENT_GOT_FOCUS).
int SetActiveCtrl(int panel, int control);
int GetActiveCtrl(int panel);

// Text boxes
int ResetTextBox(int panel, int control, const char* text);
int GetNumTextBoxLines(int panel, int control, int* count);
int GetTextBoxLine(int panel, int control, int index, std::string* line);
// The whole text of a text box (tests, batch output).
int GetTextBoxText(int panel, int control, std::string* text);

// List boxes. Item labels keep their "\033fgRRGGBB", "\033bgRRGGBB", "\033fgdefault",
// "\033bgdefault" prefixes and "\033pNNNl" tab codes; the view renders them.
// index -1 appends. Each item carries an int value.
int InsertListItem(int panel, int control, int index, const char* label, int value = 0);
int ReplaceListItem(int panel, int control, int index, const char* label, int value = 0);
int DeleteListItem(int panel, int control, int index, int count); // count -1 = to the end
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int* count);
int GetLabelFromIndex(int panel, int control, int index, std::string* label);
int GetValueFromIndex(int panel, int control, int index, int* value);
int CheckListItem(int panel, int control, int index, int checked);
int IsListItemChecked(int panel, int control, int index, int* checked);
int GetNumCheckedItems(int panel, int control, int* count);
int GetCtrlIndex(int panel, int control, int* index);
int SetCtrlIndex(int panel, int control, int index);

// ---- menu bars -----------------------------------------------------------------------------

// Loads a menu bar and attaches it to the panel. Returns a handle > 0 or a UiError.
int LoadMenuBar(int panel, const char* fileName, int resourceId);
int DiscardMenuBar(int menuBar);
// Adds an item to menu `menuId` before item `beforeItem` (-1 = at the end). Returns the new
// item id (> 0) or a UiError.
int NewMenuItem(int menuBar, int menuId, const char* label, int beforeItem, MenuCallbackPtr callback,
                void* callbackData = nullptr);
int DiscardMenuItem(int menuBar, int menuItem);
int SetMenuBarAttribute(int menuBar, int menuItem, int attr, int value);
int SetMenuBarAttribute(int menuBar, int menuItem, int attr, const char* value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attr, int* value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attr, std::string* value);
// Item ids of menu `menuId`, in display order.
int GetMenuItems(int menuBar, int menuId, std::vector<int>* items);

// ---- event loop ----------------------------------------------------------------------------

// Runs an event loop; loops nest. Returns the code given to QuitUserInterface. Headless: when
// no posted operator action is left, the loop returns -1 instead of waiting forever.
int RunUserInterface();
// Ends the innermost running loop.
int QuitUserInterface(int code);
// Handles pending events (operator actions, timer ticks, buffered text output) and returns.
int ProcessSystemEvents();
int ProcessDrawEvents();

// ---- popups --------------------------------------------------------------------------------

int MessagePopup(const char* title, const char* message);
// 1 = yes, 0 = no.
int ConfirmPopup(const char* title, const char* message);
// Buttons 1..3 (empty or nullptr label = no such button). Returns the number of the button
// pressed; Enter presses defaultButton, Escape presses escapeButton.
int GenericMessagePopup(const char* title, const char* message, const char* button1, const char* button2,
                        const char* button3, int defaultButton, int escapeButton);
// 0 = OK with the text in *response (at most maxLength characters); VAL_USER_CANCEL on cancel.
enum { VAL_USER_CANCEL = -12 };
int PromptPopup(const char* title, const char* message, std::string* response, int maxLength);
enum FileSelect {
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,
};
enum FileSelectButton { VAL_SELECT_BUTTON = 0, VAL_OK_BUTTON = 1, VAL_SAVE_BUTTON = 2, VAL_LOAD_BUTTON = 3 };
// pattern like "*.log"; returns a FileSelect code and the chosen path.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* pattern,
                    const char* title, int buttonKind, std::string* path);

// ---- panel state ---------------------------------------------------------------------------

// One JSON file per name holding records by number. Save writes through a temporary file and a
// rename. Recall of a missing file returns UIE_FileError silently; an unreadable file is ignored
// with one line on stderr; controls the record does not know keep their values.
int SavePanelState(int panel, const char* fileName, int record);
int RecallPanelState(int panel, const char* fileName, int record);

// ---- console window (standard I/O window) ----------------------------------------------------

void ConsoleWrite(std::string_view text); // appended as is; lines end with '\n'
void ConsolePrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Cls();
int SetStdioWindowOptions(int maxLines, int bringToFrontWhenModified, int showLineNumbers);
int SetStdioWindowSize(int height, int width);
int GetStdioWindowSize(int* height, int* width);
int SetStdioWindowPosition(int top, int left);
int GetStdioWindowPosition(int* top, int* left);
int SetStdioWindowVisibility(int visible);
int GetStdioWindowVisibility(int* visible);
// Lines currently kept (tests, batch output).
std::vector<std::string> GetConsoleLines();
// Where console text also goes as it is written (batch mode: stderr or a file); nullptr = nowhere.
void SetConsoleSink(std::function<void(std::string_view)> sink);
// Where text appended to text boxes also goes (batch mode prints the results window).
void SetTextBoxSink(std::function<void(int panel, int control, std::string_view)> sink);

// ---- colour grid window ----------------------------------------------------------------------

// A window of blocks, each a grid of coloured cells, with a text written on some cells and a tip
// shown on hover over any (the fault map picture). Headless keeps the picture for tests.
struct GridCell {
    int row = 1, column = 1; // from 1
    int colour = VAL_LT_GRAY;
    std::string text; // written on the cell (may be empty)
    std::string tip;  // shown on hover
    std::string key;  // what the program calls the cell; a click on a cell with a key picks it
};
struct GridBlock {
    std::string title;
    int rows = 0, columns = 0;
    std::vector<std::string> rowLabels; // one per row, may be shorter
    std::vector<GridCell> cells;
};
struct GridLegendEntry {
    int colour = 0;
    std::string text;
};
struct GridPicture {
    std::string title;
    std::vector<GridLegendEntry> legend;
    std::vector<GridBlock> blocks;
};
// Shows the window with this picture, or replaces the picture of the open window.
int ShowGridWindow(const GridPicture& picture);
// Replaces the picture without showing a hidden window.
int UpdateGridWindow(const GridPicture& picture);
int HideGridWindow();
int GetGridWindowVisibility(int* visible);
const GridPicture& GetGridPicture();
// Renders the whole picture (not only what the window shows) to a PNG; needs the Qt backend.
int SaveGridImage(const char* pngPath);
// Called with the cell's key when the operator clicks a cell that has one; nullptr = none. The
// setting outlives CloseCVIRTE, like the callbacks registered by name.
using GridCellCallbackPtr = void (*)(const std::string& key);
void SetGridCellCallback(GridCellCallbackPtr fn);

// ---- charts ----------------------------------------------------------------------------------

// A chart control (CtrlKind::Chart) shows lines over numbered points, scaled to fit. Headless keeps
// the data for tests; SavePanelImage renders it.
struct ChartSeries {
    std::string name; // in the legend
    int colour = VAL_BLUE;
    bool line = true;     // joins the points
    bool dashed = false;  // the line dashed (limits, baselines)
    bool markers = false; // a dot on each point
    std::vector<double> x, y;
};
struct ChartTick {
    double x = 0;
    std::string text;
};
struct ChartData {
    std::string xCaption, yCaption;
    std::vector<ChartTick> xTicks; // labelled places on the x axis; none = the numbers
    std::vector<ChartSeries> series;
    std::string empty; // written in the middle when there is nothing to draw
};
int SetChartData(int panel, int control, const ChartData& chart);
int GetChartData(int panel, int control, ChartData* chart);

// ---- misc ----------------------------------------------------------------------------------

std::string DateStr(); // "MM-DD-YYYY"
std::string TimeStr(); // "HH:MM:SS"
double Timer();        // seconds clock, from the clock layer
void Beep();
// Opens a document (HTML page, file) in the desktop's default viewer. 0 or UIE_FileError.
int OpenDocumentInDefaultViewer(const char* path);
// The program's name for the desktop (the .desktop file without its extension) and the icon its
// windows carry: the icon theme's entry of that name, else the image file (PNG). Headless: no-op.
int SetApplicationIdentity(const char* desktopFileName, const char* iconFile);
// The computer's name.
std::string GetComputerName();

// ---- headless driving (tests and batch mode) ------------------------------------------------

namespace ui_headless {

struct PopupRecord {
    std::string kind; // "message", "confirm", "generic", "prompt", "file"
    std::string title;
    std::string text;
    std::string answer; // the button text pressed ("ok", "yes", "no", label...), or the text entered
    bool answered;      // false: nobody answered it and the default was taken
};

// Rules: the first rule whose titleContains occurs in the popup title answers it. answer is a
// button text (case-insensitive: yes, no, ok, cancel, or the label of a generic button) or
// "text:VALUE" for prompts and file selection. Rules given for the same titleContains answer its
// popups in order, the last one answering all that follow (popups that share a title). Queued
// answers are used first, in order.
void AddPopupRule(const std::string& titleContains, const std::string& answer);
void QueuePopupAnswer(const std::string& answer);
void ClearPopupRules();

enum class Unanswered {
    TakeDefault, // batch mode: the default button, recorded as unanswered
    Fail,        // tests: same, and the popup is counted in UnansweredPopups()
};
// Unanswered defaults: message "ok", confirm "no", generic the default button, prompt
// "cancel", file selection "cancel" (no file).
void SetUnansweredPolicy(Unanswered policy);
const std::vector<PopupRecord>& PopupLog();
void ClearPopupLog();
// Popups that were not answered by a rule or queue (Fail policy).
std::vector<PopupRecord> UnansweredPopups();
// Called for every popup as it is answered (batch mode prints "[popup] ...").
void SetPopupObserver(std::function<void(const PopupRecord&)> fn);

// Operator actions. Immediate: the value is set and the control's callback gets EVENT_COMMIT
// now. Posted: queued and delivered by the next ProcessSystemEvents / RunUserInterface.
int PressButton(int panel, int control);
int CommitValue(int panel, int control, double value);
int CommitValue(int panel, int control, const char* value);
// Toggles the check mark and makes the item current, then commit with eventData1 = index.
int ClickListItem(int panel, int control, int index);
int PickMenuItem(int menuBar, int menuItem);
// The operator clicks the grid window's cell of this key: UIE_BadValue when no cell has it.
int PickGridCell(const std::string& key);
void PostAction(std::function<void()> action);
int PostPressButton(int panel, int control);
int PostPickMenuItem(int menuBar, int menuItem);
// Called on every ProcessSystemEvents (lets a test press STOP in the middle of a step).
void SetProcessEventsHook(std::function<void()> hook);

} // namespace ui_headless
