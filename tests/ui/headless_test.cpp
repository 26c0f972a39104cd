// Panels, callbacks, operator actions, loops, timers and menus through the headless run-time.
#include "fixture.h"
#include "qvclock/clock.h"

using namespace uitest;

namespace {

// Does nothing; registering it under RUV_Run is enough to let the broken panel load.
int runRun(int, int, int, void*, int, int) {
    return 0;
}

TEST_F(Headless, CallbacksAreBoundByNameAtLoad) {
    // A button press raises one commit event, delivered to the callback named in the table.
    EXPECT_EQ(ui_headless::PressButton(panel, MAIN_RUN), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].panel, panel);
    EXPECT_EQ(calls()[0].control, MAIN_RUN);
    EXPECT_EQ(calls()[0].event, EVENT_COMMIT);
    std::string name;
    // The callback name reads back as the table's string, showing the binding was made by name.
    EXPECT_EQ(GetCtrlAttribute(panel, MAIN_RUN, ATTR_CALLBACK_NAME, &name), 0);
    EXPECT_EQ(name, "T_Record");
}

TEST_F(Headless, BadTablesAreRefusedNamingPanelAndControl) {
    struct Case {
        int resource;
        bool menu;
        const char* text;
    };
    // Each message names the resource by its constant name and the failing entry by number and
    // constant name, then gives the reason.
    const Case cases[] = {
        {BROKEN_CALLBACK, false, "panel IVPUI control 32 (RUNBUTTON): unknown callback RUV_Run"},
        {DUPLICATE, false, "panel DUPS control 4 (CONTINUE): duplicate control number"},
        {BAD_MENUBAR, true, "menu bar BAD_MENU item 11 (QVKD): unknown callback IVPMENU_RSC"},
    };
    for (const auto& c : cases) {
        // Menu bars load onto an existing panel. Both loaders return the same UIE_BadResource code
        // and leave the text in GetUILastErrorText.
        const int h =
            c.menu ? LoadMenuBar(panel, "test.uir", c.resource) : LoadPanel(0, "test.uir", c.resource);
        EXPECT_EQ(h, UIE_BadResource) << c.text;
        EXPECT_STREQ(GetUILastErrorText(), c.text);
    }
    // An unknown resource number or an unregistered file gives UIE_ResourceNotFound, a different
    // code from a table that exists but is refused.
    EXPECT_EQ(LoadPanel(0, "test.uir", 99), UIE_ResourceNotFound);
    EXPECT_EQ(LoadPanel(0, "other.uir", MAIN), UIE_ResourceNotFound);
    // Once the callback exists the same table loads.
    RegisterCtrlCallback("RUV_Run", runRun);
    // Registration after InitCVIRTE is seen by the next load.
    EXPECT_GT(LoadPanel(0, "test.uir", BROKEN_CALLBACK), 0);
}

TEST_F(Headless, OnlyOperatorActionsRaiseEvents) {
    // Setting values, list items and text from the program raises no callback.
    SetCtrlVal(panel, MAIN_COUNT, 5);
    SetCtrlVal(panel, MAIN_LOG, 1);
    InsertListItem(panel, MAIN_LIST, -1, "Initialize", 0);
    CheckListItem(panel, MAIN_LIST, 0, 1);
    SetCtrlVal(panel, MAIN_RESULTS, "line\n");
    EXPECT_TRUE(calls().empty());

    // The value 500 is clamped to the maximum of 100, and the commit still succeeds.
    EXPECT_EQ(ui_headless::CommitValue(panel, MAIN_COUNT, 500.0), 0); // range 1..100
    double count = 0;
    GetCtrlVal(panel, MAIN_COUNT, &count);
    EXPECT_EQ(count, 100);
    // The toggle was set to 1 above, so the press turns it to 0.
    EXPECT_EQ(ui_headless::PressButton(panel, MAIN_LOG), 0); // a toggle flips
    int log = -1;
    GetCtrlVal(panel, MAIN_LOG, &log);
    EXPECT_EQ(log, 0);
    // The item was checked above, so the click unchecks it.
    EXPECT_EQ(ui_headless::ClickListItem(panel, MAIN_LIST, 0), 0);
    int checked = -1;
    IsListItemChecked(panel, MAIN_LIST, 0, &checked);
    EXPECT_EQ(checked, 0);
    // Three events are recorded: the commit on the count, the toggle press and the list click.
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[2].control, MAIN_LIST);
    EXPECT_EQ(calls()[2].data1, 0); // the item clicked

    // A dimmed or hidden control, or an indicator, cannot be operated.
    SetCtrlAttribute(panel, MAIN_RUN, ATTR_DIMMED, 1);
    EXPECT_EQ(ui_headless::PressButton(panel, MAIN_RUN), UIE_BadControl);
    // Control mode 1 makes the numeric an indicator, so CommitValue is refused.
    SetCtrlAttribute(panel, MAIN_COUNT, ATTR_CTRL_MODE, 1);
    EXPECT_EQ(ui_headless::CommitValue(panel, MAIN_COUNT, 2.0), UIE_BadControl);
    SetCtrlAttribute(panel, MAIN_LOG, ATTR_VISIBLE, 0);
    EXPECT_EQ(ui_headless::PressButton(panel, MAIN_LOG), UIE_BadControl);
    // Refused actions record nothing, so the count is still three.
    EXPECT_EQ(calls().size(), 3u);

    // Focus moves raise lost focus on the old control, got focus on the new one.
    SetActiveCtrl(panel, MAIN_COUNT);
    SetActiveCtrl(panel, MAIN_RUN);
    // Moving focus to the count gives its got-focus event at index 3. Moving to the run button
    // then gives the count's lost focus and the button's got focus, three new calls in all. The
    // dimmed button still takes focus.
    ASSERT_EQ(calls().size(), 6u);
    EXPECT_EQ(calls()[3].event, EVENT_GOT_FOCUS);
    EXPECT_EQ(calls()[4].event, EVENT_LOST_FOCUS);
    EXPECT_EQ(calls()[4].control, MAIN_COUNT);
    EXPECT_EQ(GetActiveCtrl(panel), MAIN_RUN);
}

TEST_F(Headless, ValuesConvertAndBadAccessIsAnError) {
    char small[4];
    SetCtrlVal(panel, MAIN_NAME, "results.log");
    // The 4-byte buffer receives three characters and a NUL, and the call still returns 0.
    EXPECT_EQ(GetCtrlVal(panel, MAIN_NAME, small, sizeof small), 0);
    EXPECT_STREQ(small, "res");
    short mode = 0;
    // A check box value can be read into a short.
    EXPECT_EQ(GetCtrlVal(panel, MAIN_MODE, &mode), 0);
    EXPECT_EQ(mode, 1);
    // Each kind of bad access has its own code: a text value for a numeric, an unknown control
    // number and an unknown panel handle.
    EXPECT_EQ(SetCtrlVal(panel, MAIN_COUNT, "abc"), UIE_BadValue);
    EXPECT_EQ(SetCtrlVal(panel, 77, 1), UIE_BadControl);
    EXPECT_EQ(SetCtrlVal(999, MAIN_COUNT, 1), UIE_BadPanelHandle);
    EXPECT_EQ(SetCtrlVal(panel, MAIN_CHOICE, 1), UIE_BadIndex); // the ring has no items yet
    // Text boxes take no list items.
    EXPECT_EQ(InsertListItem(panel, MAIN_RESULTS, -1, "x"), UIE_BadControl);
    std::string label;
    // The list is empty in a freshly loaded panel, so index 0 is out of range.
    EXPECT_EQ(GetLabelFromIndex(panel, MAIN_LIST, 0, &label), UIE_BadIndex);
}

TEST_F(Headless, QuitEndsTheInnermostLoopAndAnEmptyLoopReturns) {
    int inner = 0;
    // The first action runs a nested loop, so the second action quits that inner loop with 7 and
    // the third quits the outer one with 3.
    ui_headless::PostAction([&] { inner = RunUserInterface(); }); // a callback that opens a modal loop
    ui_headless::PostAction([] { QuitUserInterface(7); });
    ui_headless::PostAction([] { QuitUserInterface(3); });
    EXPECT_EQ(RunUserInterface(), 3);
    EXPECT_EQ(inner, 7);
    QuitUserInterface(1);              // no loop running: nothing to end
    EXPECT_EQ(RunUserInterface(), -1); // and nothing left to do: never waits
}

TEST_F(Headless, PostedActionsWaitWhileALoopIsEnding) {
    std::vector<int> order;
    // QuitUserInterface with no loop running has no effect, so the second action still runs.
    ui_headless::PostAction([&] {
        order.push_back(1);
        QuitUserInterface(0);
    });
    ui_headless::PostAction([&] { order.push_back(2); });
    ProcessSystemEvents(); // outside a loop, both are delivered
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ui_headless::PostAction([&] {
        order.push_back(3);
        QuitUserInterface(4);
    });
    ui_headless::PostAction([&] { order.push_back(4); });
    // Action 3 quits the loop, and action 4 stays queued instead of running in the loop that is
    // ending.
    EXPECT_EQ(RunUserInterface(), 4);
    EXPECT_EQ(order.size(), 3u); // the second waits for the next loop
    // The next loop runs action 4, then finds the queue empty and returns -1.
    EXPECT_EQ(RunUserInterface(), -1);
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(Headless, TimersTickInClockTimeOnProcessSystemEvents) {
    // Only EXPECT checks follow, so the switch back to real time at the end always runs.
    qvclock::UseVirtualTime(true);
    auto ticks = [] {
        int n = 0;
        for (const auto& c : calls())
            n += c.event == EVENT_TIMER_TICK;
        return n;
    };
    ProcessSystemEvents(); // arms the 0.5 s timer
    // The timer follows qvclock time: 0.4 s after arming gives no tick.
    qvclock::Delay(0.4);
    ProcessSystemEvents();
    EXPECT_EQ(ticks(), 0);
    // At 0.6 s after arming, the 0.5 s interval has passed once.
    qvclock::Delay(0.2);
    ProcessSystemEvents();
    EXPECT_EQ(ticks(), 1);
    qvclock::Delay(10); // a long busy step: one tick, not twenty
    ProcessSystemEvents();
    EXPECT_EQ(ticks(), 2);
    // A disabled timer raises no tick however much time passes.
    SetCtrlAttribute(panel, MAIN_TIMER, ATTR_ENABLED, 0);
    qvclock::Delay(10);
    ProcessSystemEvents();
    EXPECT_EQ(ticks(), 2);
    qvclock::UseVirtualTime(false);
}

TEST_F(Headless, MenuItemsAddedInsertedRemovedAndPicked) {
    // The bar is loaded onto the main panel, which ties its lifetime to that panel.
    const int bar = LoadMenuBar(panel, "test.uir", MENUBAR);
    ASSERT_GT(bar, 0) << GetUILastErrorText();
    // Passing MENU_NONE as the position inserts the new item before it, and -1 appends at the end.
    // New item numbers are greater than every existing one.
    const int a = NewMenuItem(bar, MENU_MODULES, "PXI1::10 (40-110)", MENU_NONE, record_menu);
    const int b = NewMenuItem(bar, MENU_MODULES, "PXI1::11 (40-520)", -1, record_menu);
    ASSERT_GT(a, MENU_NONE);
    ASSERT_GT(b, a);
    std::vector<int> items;
    GetMenuItems(bar, MENU_MODULES, &items);
    EXPECT_EQ(items, (std::vector<int>{a, MENU_NONE, b}));
    // Removing the placeholder leaves only the two added items, in their order.
    EXPECT_EQ(DiscardMenuItem(bar, MENU_NONE), 0);
    GetMenuItems(bar, MENU_MODULES, &items);
    EXPECT_EQ(items, (std::vector<int>{a, b}));

    // PickMenuItem runs the callback at once, so b is recorded before the posted pick below.
    EXPECT_EQ(ui_headless::PickMenuItem(bar, b), 0);
    SetMenuBarAttribute(bar, MENU_FILE, ATTR_DIMMED, 1); // a dimmed menu dims its items
    EXPECT_EQ(ui_headless::PickMenuItem(bar, MENU_EXIT), UIE_BadMenuItem);
    SetMenuBarAttribute(bar, MENU_FILE, ATTR_DIMMED, 0);
    // A posted pick is only queued, and its callback runs on the next ProcessSystemEvents.
    EXPECT_EQ(ui_headless::PostPickMenuItem(bar, MENU_EXIT), 0);
    EXPECT_EQ(menu_calls(), std::vector<int>{b});
    ProcessSystemEvents();
    EXPECT_EQ(menu_calls(), (std::vector<int>{b, MENU_EXIT}));
    EXPECT_EQ(NewMenuItem(bar, MENU_EXIT, "x", -1, record_menu), UIE_BadMenuItem); // not a menu
    EXPECT_EQ(DiscardPanel(panel), 0);                                             // takes its menu bar along
    // The bar's handle is no longer valid after its panel is discarded.
    EXPECT_EQ(DiscardMenuBar(bar), UIE_BadMenuBar);
}

} // namespace

namespace {

// Keys live in a function-local static so that the capture-free lambda given to
// SetGridCellCallback can reach them.
std::vector<std::string>& picked_keys() {
    static std::vector<std::string> keys;
    return keys;
}

TEST_F(Headless, PickingAGridCellByKeyReachesTheProgramAndAnUnknownKeyIsRefused) {
    GridPicture pic;
    GridBlock b;
    // A 2 by 2 block with two cells. The last string of each cell is its key, and the second
    // cell's key is empty.
    b.rows = b.columns = 2;
    b.cells.push_back({1, 2, VAL_GREEN, "", "", "BANK1 K2"});
    b.cells.push_back({2, 2, VAL_GREEN, "", "", ""});
    pic.blocks.push_back(b);
    UpdateGridWindow(pic);
    picked_keys().clear();
    SetGridCellCallback([](const std::string& key) { picked_keys().push_back(key); });
    // Only an exact key is accepted: a prefix or the empty key gives UIE_BadValue, so the second
    // cell cannot be picked by key.
    EXPECT_EQ(ui_headless::PickGridCell("BANK1 K2"), 0);
    EXPECT_EQ(ui_headless::PickGridCell("BANK1 K"), UIE_BadValue);
    EXPECT_EQ(ui_headless::PickGridCell(""), UIE_BadValue);
    // With the callback cleared, picking a known key still returns 0.
    SetGridCellCallback(nullptr);
    EXPECT_EQ(ui_headless::PickGridCell("BANK1 K2"), 0); // nobody listens: nothing happens
    EXPECT_EQ(picked_keys(), std::vector<std::string>{"BANK1 K2"});
}

// A panel with one chart control, registered under its own file name so the shared resource is
// left as it is.
const std::array<ControlDef, 1> kChartControls{{
    {1, "CHART", CtrlKind::Chart, "", nullptr, 0, nullptr, 0, 0, 200, 300},
}};
const std::array<PanelDef, 1> kChartPanels{{{1, "CHARTPNL", "chart", 0, 0, 200, 300, kChartControls}}};

TEST_F(Headless, AChartKeepsItsDataAndRefusesASeriesWithUnpairedValues) {
    // It is registered with no menu bars after the run-time is up, and the next LoadPanel sees it.
    RegisterUIResource("chart.uir", kChartPanels, {});
    const int p = LoadPanel(0, "chart.uir", 1);
    ASSERT_GT(p, 0) << GetUILastErrorText();
    ChartData c;
    // The series carries two value lists of two values each; the second is y.
    c.series.push_back({"reading", VAL_BLUE, true, false, true, {1, 2}, {0.5, 0.6}});
    ASSERT_EQ(SetChartData(p, 1, c), 0);
    ChartData unpaired = c;
    // Dropping one y value leaves the two lists of different lengths, which SetChartData refuses.
    unpaired.series[0].y.pop_back();
    EXPECT_EQ(SetChartData(p, 1, unpaired), UIE_BadValue);
    EXPECT_EQ(SetChartData(panel, MAIN_LIST, c), UIE_BadControl); // not a chart
    ChartData back;
    ASSERT_EQ(GetChartData(p, 1, &back), 0);
    ASSERT_EQ(back.series.size(), 1u);
    EXPECT_EQ(back.series[0].y, (std::vector<double>{0.5, 0.6})); // the refused data changed nothing
}

} // namespace
