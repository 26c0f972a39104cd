// The Qt 6 Widgets view: one window (or framed child) per panel with its controls at the
// resource's absolute positions, menu bars, the console window, popups as dialogs, QEventLoop
// for the run-time's nested loops. Text written to text boxes and the console is buffered and
// written out when about 50 ms have passed, and always before a popup opens.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "../view.h"
#include "qt_grid.h"

class QAction;
class QToolButton;
class QEventLoop;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QTimer;

namespace qvui {

class QtView;

// A text box or the console: the widget plus what has not been written to it yet.
struct TextOut {
    QPointer<QPlainTextEdit> edit;
    std::string pending;
    bool escapes = false; // pending holds colour codes
    bool isConsole = false;
};

// A panel's window: a top-level window, or a framed child inside its parent panel. A child
// panel paints its own background and, when the program handles its closing, has a close button
// and closes with Esc. A window larger than its panel keeps the panel's fixed layout centred.
class PanelWindow : public QWidget {
public:
    PanelWindow(QtView& view, int handle, QWidget* parent, QSize design);
    void relayout(const Panel& p);
    // Client size from the window system: the panel's own size and the canvas's place in it.
    void resized(int width, int height);
    int chrome() const { return chrome_; } // title strip and menu bar above the canvas
    QWidget* canvas = nullptr;
    QLabel* titleStrip = nullptr; // child panels show their title in a strip
    QToolButton* closeButton = nullptr;
    QMenuBar* menuBar = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QtView& view_;
    int handle_;
    QSize design_; // the panel's size in its resource
    int chrome_ = 0;
};

struct QtControl {
    QPointer<QWidget> widget;
    QPointer<QLabel> caption;
    QTimer* timer = nullptr;
    TextOut* text = nullptr;
};

struct QtPanel {
    QPointer<PanelWindow> window;
    std::map<int, QtControl> controls;
};

struct QtMenuBar {
    QPointer<QMenuBar> bar;
    int panel = 0;
    std::map<int, QPointer<QAction>> actions;
    std::map<int, QPointer<QMenu>> menus;
};

class QtView : public View {
public:
    QtView();
    ~QtView() override;

    void panel_created(Panel&) override;
    void panel_discarded(Panel&) override;
    void panel_changed(Panel&) override;
    void panel_raised(Panel&) override;
    void control_changed(Panel&, Control&) override;
    void list_changed(Panel&, Control&) override;
    void text_appended(Panel&, Control&, std::string_view) override;
    void text_reset(Panel&, Control&) override;
    void focus_control(Panel&, Control&) override;
    void menubar_changed(MenuBar&) override;
    void menubar_discarded(MenuBar&) override;
    void console_appended(std::string_view) override;
    void console_reset() override;
    void console_changed() override;

    void flush_text(bool force) override;
    void process_events(bool drawOnly) override;
    void run_loop() override;
    void quit_loop() override;
    void wake() override;
    bool has_popups() const override { return true; }
    PopupResult show_popup(const PopupRequest&) override;
    void beep() override;
    int open_document(const std::string& path) override;
    void set_identity(const std::string& desktopFileName, const std::string& iconFile) override;
    int save_panel_image(Panel&, const std::string& path) override;
    void grid_changed() override;
    int save_grid_image(const std::string& path) override;

    // Operator side (widgets call these).
    bool syncing() const { return syncing_ > 0; }
    void operator_geometry(int panel, const QRect& client);
    void operator_close(int panel);
    void operator_focus(int panel, int control, bool in);
    void console_geometry(const QRect& client);
    void console_closed();

private:
    // RAII: programmatic widget changes raise no operator events.
    struct Sync {
        explicit Sync(QtView& v) : v_(v) { ++v_.syncing_; }
        ~Sync() { --v_.syncing_; }
        Sync(const Sync&) = delete;
        Sync& operator=(const Sync&) = delete;
        QtView& v_;
    };

    void create_control(Panel& p, Control& c, QtPanel& qp);
    void sync_control(Panel& p, Control& c, QtControl& qc);
    void sync_value(Control& c, QtControl& qc);
    void sync_list(Control& c, QtControl& qc);
    void sync_menubar(MenuBar& mb);
    void attach_menubar(MenuBar& mb);
    void write_out(TextOut& out);
    void schedule_flush();
    TextOut& console();
    QWidget* popup_parent() const;

    QObject* context_ = nullptr; // owns timers and queued calls
    std::map<int, QtPanel> panels_;
    std::map<int, QtMenuBar> menubars_;
    std::vector<TextOut*> outs_;
    std::vector<QEventLoop*> loops_;
    QPointer<QWidget> consoleWindow_;
    QPointer<GridWindow> gridWindow_;
    TextOut* console_ = nullptr;
    QTimer* flushTimer_ = nullptr;
    QElapsedTimer sinceFlush_;
    int syncing_ = 0;
};

} // namespace qvui
