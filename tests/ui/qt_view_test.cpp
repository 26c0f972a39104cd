// The Qt view on the offscreen platform: a panel renders to PNG, and operator actions on the
// widgets reach the model and the callbacks as commits.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "fixture.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// Fixture for the Qt view tests: it starts the runtime on the Qt backend and loads the main panel,
// so each test begins with a fresh panel handle in panel.
class QtPanel : public Headless {
protected:
    // The callback names are registered before the resource and the panel are loaded. calls() is
    // cleared after InitCVIRTE, so a test counts only the events its own actions raise.
    void SetUp() override {
        RegisterCtrlCallback("T_Record", record_call);
        RegisterMenuCallback("T_Menu", record_menu);
        RegisterUIResource("test.uir", kPanels, kMenuBars);
        ASSERT_EQ(InitCVIRTE(0, nullptr, UiBackend::Qt), 0) << GetUILastErrorText();
        calls().clear();
        panel = LoadPanel(0, "test.uir", MAIN);
        ASSERT_GT(panel, 0) << GetUILastErrorText();
    }
    // Walks every widget in the application and returns the first one of type W that is visible
    // within its window and whose "text" property equals text. An empty text matches any label.
    // Widgets hidden in their window are skipped, which the title-strip check below relies on.
    // Returns nullptr when nothing matches.
    template <typename W> W* widget(const QString& text) {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<W*>(w);
                b && b->isVisibleTo(b->window()) && (text.isEmpty() || b->property("text") == text))
                return b;
        return nullptr;
    }
};

// Width and height from a PNG file's header.
std::pair<int, int> png_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach past the 8-byte PNG signature and the IHDR length and type, so width sits at
    // offset 16 and height at 20. Zero-filling makes a short or missing file read as 0 x 0.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // Joins four bytes most significant first; for example 00 00 02 08 gives 520.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST_F(QtPanel, RendersThePanelToPng) {
    ASSERT_GT(LoadMenuBar(panel, "test.uir", MENUBAR), 0);
    // The escaped labels go through the Qt list unchanged and are drawn in the saved image.
    InsertListItem(panel, MAIN_LIST, -1, "\033fg00A000\033p000lPASS\033p060lInitialize");
    InsertListItem(panel, MAIN_LIST, -1, "\033bgFF0000FAIL\033bgdefault\033p060lIsolation");
    CheckListItem(panel, MAIN_LIST, 1, 1);
    // Fifty appends fill the results box past its visible height.
    for (int i = 0; i < 50; ++i)
        SetCtrlVal(panel, MAIN_RESULTS, ("K" + std::to_string(i) + " PASS\n").c_str());
    SetCtrlVal(panel, MAIN_LED, 1);
    DisplayPanel(panel);
    const std::string png =
        (fs::temp_directory_path() / ("qvui_panel_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_EQ(SavePanelImage(panel, png.c_str()), 0) << GetUILastErrorText();
    ASSERT_TRUE(fs::exists(png));
    // The size floor tells a real rendering apart from an empty or stub file.
    EXPECT_GT(fs::file_size(png), 5000u);
    const auto [w, h] = png_size(png);
    // 520 is the main panel's width; the menu bar adds only height.
    EXPECT_EQ(w, 520);
    EXPECT_GT(h, 430); // the panel plus its menu bar
    fs::remove(png);
    std::string text;
    GetTextBoxText(panel, MAIN_RESULTS, &text);
    // The first appended line is still there, so fifty lines trim nothing.
    EXPECT_EQ(text.substr(0, 8), "K0 PASS\n");
}

TEST_F(QtPanel, OperatorActionsOnWidgetsCommit) {
    InsertListItem(panel, MAIN_LIST, -1, "Initialize");
    DisplayPanel(panel);
    // The text includes the '&' of the mnemonic, as Qt stores it.
    auto* run = widget<QAbstractButton>("R&UN");
    ASSERT_TRUE(run);
    // click() emits the same signals as an operator's click, so the commit goes through the view's
    // own wiring.
    run->click();
    auto* mode = widget<QAbstractButton>("Stop on FAIL");
    ASSERT_TRUE(mode);
    mode->click();
    auto* list = widget<QListWidget>("");
    ASSERT_TRUE(list);
    // Setting the check state on the item stands for the operator ticking it. It produces the
    // MAIN_LIST entry in calls().
    list->item(0)->setCheckState(Qt::Checked);
    ASSERT_EQ(calls().size(), 2u); // the check box has no callback
    EXPECT_EQ(calls()[0].control, MAIN_RUN);
    EXPECT_EQ(calls()[0].event, EVENT_COMMIT);
    EXPECT_EQ(calls()[1].control, MAIN_LIST);
    int on = -1, checked = -1;
    GetCtrlVal(panel, MAIN_MODE, &on);
    IsListItemChecked(panel, MAIN_LIST, 0, &checked);
    // The model reads MAIN_MODE as 0 after the click, so the widget's change reached it.
    EXPECT_EQ(on, 0);
    EXPECT_EQ(checked, 1);
    // Values set by the program show in the widget and raise nothing.
    SetCtrlAttribute(panel, MAIN_RUN, ATTR_DIMMED, 1);
    EXPECT_FALSE(run->isEnabled());
    SetCtrlVal(panel, MAIN_MODE, 1);
    EXPECT_TRUE(mode->property("checked").toBool());
    // Still two: neither the dimming nor the SetCtrlVal produced a callback.
    EXPECT_EQ(calls().size(), 2u);
}

// A child panel whose closing the program handles: close button, title strip, own background.
int closes = 0;
// Panel callback that counts only EVENT_CLOSE events and ignores every other event.
int count_close(int, int event, void*, int, int) {
    // The comparison adds 1 or 0.
    closes += event == EVENT_CLOSE;
    return 0;
}
// One panel at top 40 and left 50, 430 high and 520 wide, reusing the main controls, with
// "T_Close" as its panel callback.
const std::array<PanelDef, 1> kChildPanels{
    {{1, "PARAM_PNL", "Child", 40, 50, 430, 520, kMainControls, "T_Close"}}};

TEST_F(QtPanel, ChildPanelCoversItsParentAndClosesFromItsTitleStrip) {
    RegisterPanelCallback("T_Close", count_close);
    RegisterUIResource("child.uir", kChildPanels, {});
    // Loading with panel as the parent makes it a child panel.
    const int child = LoadPanel(panel, "child.uir", 1);
    ASSERT_GT(child, 0) << GetUILastErrorText();
    DisplayPanel(panel);
    DisplayPanel(child);
    const std::string png =
        (fs::temp_directory_path() / ("qvui_child_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_EQ(SavePanelImage(panel, png.c_str()), 0) << GetUILastErrorText();
    const QImage image(QString::fromStdString(png));
    fs::remove(png);
    // (310, 205) lies in the parent's white list box and, 20 pixels of title strip below the
    // child's corner at (50, 40), on a bare spot of the child: the child's background must hide the list.
    ASSERT_FALSE(image.isNull());
    // Pixel (310, 205) must show the window background, not the list box's white.
    EXPECT_EQ(image.pixelColor(310, 205), QApplication::palette().color(QPalette::Window));

    // closes is global and outlives each test, so it is reset before counting.
    closes = 0;
    // The first visible tool button is taken as the child's close button in its title strip.
    auto* close = widget<QToolButton>("");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(closes, 1);
    // Without its title strip (the main panel of a window whose frame shows the title) there is
    // nothing to close it by.
    SetPanelAttribute(child, ATTR_TITLEBAR_VISIBLE, 0);
    // With the strip hidden, the button is no longer visible to its window, so widget<> finds
    // none.
    EXPECT_EQ(widget<QToolButton>(""), nullptr);
}

// A 520 x 430 panel in a 1000 x 830 window sits 240 and 200 pixels in. RUN, at (10, 10) in the
// panel, lands at (250, 210).
TEST_F(QtPanel, LargerWindowCentresTheFixedPanel) {
    DisplayPanel(panel);
    SetPanelAttribute(panel, ATTR_WIDTH, 1000);
    SetPanelAttribute(panel, ATTR_HEIGHT, 830);
    auto* run = widget<QPushButton>("R&UN");
    ASSERT_NE(run, nullptr);
    // The RUN button's top-left corner, mapped into window coordinates.
    const QPoint at = run->mapTo(run->window(), QPoint(0, 0));
    EXPECT_EQ(at, QPoint((1000 - 520) / 2 + 10, (830 - 430) / 2 + 10));
}

TEST_F(QtPanel, NestedLoopsAndTimerTicks) {
    int inner = 0;
    // The outer loop runs the actions in order. The first starts a nested loop, the second ends
    // that inner loop with 7, and the third ends the outer loop with 3.
    ui_headless::PostAction([&] { inner = RunUserInterface(); });
    ui_headless::PostAction([] { QuitUserInterface(7); });
    ui_headless::PostAction([] { QuitUserInterface(3); });
    EXPECT_EQ(RunUserInterface(), 3);
    EXPECT_EQ(inner, 7);

    // At a 10 ms interval, the 200 ms run would give about twenty ticks. The bound of three leaves
    // room for slow machines.
    SetCtrlAttribute(panel, MAIN_TIMER, ATTR_INTERVAL, 0.01);
    QTimer::singleShot(200, [] { QuitUserInterface(1); });
    EXPECT_EQ(RunUserInterface(), 1);
    int ticks = 0;
    for (const auto& c : calls())
        ticks += c.event == EVENT_TIMER_TICK;
    EXPECT_GE(ticks, 3);
}

} // namespace

namespace {

// The static vector outlives each test, so the grid test clears it before use.
std::vector<std::string>& picked() {
    static std::vector<std::string> keys;
    return keys;
}
void record_pick(const std::string& key) {
    picked().push_back(key);
}

TEST_F(QtPanel, AClickOnAGridCellHandsItsKeyToTheProgram) {
    GridPicture pic;
    pic.title = "relays";
    GridBlock b;
    b.title = "BANK 1";
    b.rows = 2;
    b.columns = 3;
    b.cells.push_back({1, 1, VAL_GREEN, "", "", "K1"});
    b.cells.push_back({2, 3, VAL_RED, "K6", "", "K6"});
    b.cells.push_back({2, 2, VAL_GREEN, "", "", ""}); // nothing to pick
    pic.blocks.push_back(b);
    picked().clear();
    // The callback is set before the window is shown, so the first click already reaches it.
    SetGridCellCallback(record_pick);
    ASSERT_EQ(ShowGridWindow(pic), 0);
    QWidget* grid = nullptr;
    // The grid window is the top-level scroll area titled "relays"; the cells are drawn on its
    // inner widget.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && w->windowTitle() == "relays")
            grid = area->widget();
    ASSERT_NE(grid, nullptr);
    // Cells are 36 x 18 pixels right of a 40 pixel label column, below the legend and title.
    const QImage image = grid->grab().toImage();
    int red_x = -1, red_y = -1;
    // Scans row by row for the first pure red pixel, the top-left of K6's cell. Stepping 5 pixels
    // right and down lands inside that cell.
    for (int y = 0; y < image.height() && red_x < 0; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0)) {
                red_x = x + 5;
                red_y = y + 5;
                break;
            }
    ASSERT_GE(red_x, 0);
    // Press and release are sent straight to the grid widget, bypassing the window system's event
    // queue.
    auto click = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        QApplication::sendEvent(grid, &release);
    };
    click(QPoint(red_x, red_y));             // K6
    click(QPoint(red_x - 36, red_y));        // the cell without a key
    click(QPoint(red_x - 72, red_y - 18));   // K1
    click(QPoint(red_x + 100, red_y + 100)); // outside every cell
    // The callback is cleared so later tests do not append to picked().
    SetGridCellCallback(nullptr);
    // Only cells with a key reach the callback, in click order; the keyless cell and the miss add
    // nothing.
    EXPECT_EQ(picked(), (std::vector<std::string>{"K6", "K1"}));
}

// Panel and control ids used only by the chart resource below.
enum { CHART_PANEL = 7, CHART = 1 };
const std::array<ControlDef, 1> kChartControls{{
    {CHART, "CHART", CtrlKind::Chart, "", nullptr, 0, nullptr, 0, 0, 200, 300},
}};
// One panel, 200 high and 300 wide, holding only the chart control.
const std::array<PanelDef, 1> kChartPanels{
    {{CHART_PANEL, "CHARTPNL", "chart", 0, 0, 200, 300, kChartControls}}};

// The share of an image's pixels in this colour.
int pixels_of(const QImage& image, QColor c) {
    // Counts exact colour matches only, so blended edge pixels of another shade are not included.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

TEST_F(QtPanel, AChartDrawsItsLinesScaledIntoTheControl) {
    RegisterUIResource("chart.uir", kChartPanels, {});
    const int p = LoadPanel(0, "chart.uir", CHART_PANEL);
    ASSERT_GT(p, 0) << GetUILastErrorText();
    ChartData c;
    // With no series, the chart draws this text and no line pixels.
    c.empty = "nothing yet";
    ASSERT_EQ(SetChartData(p, CHART, c), 0);
    DisplayPanel(p);
    const std::string png =
        (fs::temp_directory_path() / ("qvui_chart_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_EQ(SavePanelImage(p, png.c_str()), 0) << GetUILastErrorText();
    const QColor blue(0x10, 0x20, 0xF0), red(0xF0, 0x10, 0x10);
    EXPECT_EQ(pixels_of(QImage(QString::fromStdString(png)), blue), 0);
    // A rising reading under a limit far above it: both fit, the limit's line along the top.
    c.series.push_back({"reading", 0x1020F0, true, false, true, {1, 2, 3, 4}, {0.5, 0.6, 0.7, 0.8}});
    // A limit of 100 forces the y scale up to 100. The readings between 0.5 and 0.8 then sit near
    // the bottom, and the limit's line sits at the top.
    c.series.push_back({"limit", 0xF01010, true, false, false, {1, 4}, {100, 100}});
    ASSERT_EQ(SetChartData(p, CHART, c), 0);
    ASSERT_EQ(SavePanelImage(p, png.c_str()), 0) << GetUILastErrorText();
    const QImage image(QString::fromStdString(png));
    fs::remove(png);
    EXPECT_GT(pixels_of(image, blue), 50);
    // Scans the middle column downward for the first red pixel, which is the limit's line.
    int limit_row = -1;
    for (int y = 0; y < image.height() && limit_row < 0; ++y)
        if (image.pixelColor(image.width() / 2, y) == red) limit_row = y;
    EXPECT_GE(limit_row, 0);
    EXPECT_LT(limit_row, image.height() / 3);
}

} // namespace
