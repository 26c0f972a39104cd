// Panels and controls in Qt widgets, the loops, the factory. Widgets show the model; operator
// changes go into the model first and then raise the control's event, exactly as the headless
// operator actions do.
#include "qt_view.h"
#include "qt_chart.h"
#include "qt_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "../markup.h"
#include "qt_view_factory.h"
#include "qt_widgets.h"

namespace qvui {

namespace {

// Height in pixels of one caption line. Captions of several lines stack by this much, and an LED's
// caption is at least this tall.
constexpr int kCaptionHeight = 16;
// Height of a child panel's title strip. It is also the side of the square close button, and it is
// added to chrome_ when the strip is shown.
constexpr int kTitleStripHeight = 20;

// Converts with an explicit byte count, so the UTF-8 text is taken whole, embedded NULs included,
// and no terminator is needed.
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Looks the control up again on each call, so a widget signal that arrives after its panel is gone
// from rt().panels finds nullptr and does nothing. Handlers capture handles and ids instead of
// pointers for this reason.
Control* model_ctrl(int panel, int id) {
    auto it = rt().panels.find(panel);
    return it == rt().panels.end() ? nullptr : it->second->find(id);
}

// Gives nullptr for an unknown handle, the same way model_ctrl does.
Panel* model_panel(int panel) {
    auto it = rt().panels.find(panel);
    return it == rt().panels.end() ? nullptr : it->second.get();
}

// Nonzero values with a magnitude of at least 1e15 or below 1e-12 use %g, and all others use fixed
// notation with the precision clamped to 0..15. For example, 1234.5 at precision 2 gives
// "1234.50", 2e20 gives "2e+20", and zero always takes the fixed branch ("0.00").
std::string format_value(const Control& c) {
    char buf[64];
    if (c.value != 0 && (std::fabs(c.value) >= 1e15 || std::fabs(c.value) < 1e-12))
        std::snprintf(buf, sizeof buf, "%g", c.value);
    else
        std::snprintf(buf, sizeof buf, "%.*f", std::clamp(c.precision, 0, 15), c.value);
    return buf;
}

// Kinds that get a separate QLabel caption. Check boxes and buttons instead show their label
// inside the widget, and sync_value sets that text.
bool has_caption(CtrlKind k) {
    switch (k) {
    case CtrlKind::Numeric:
    case CtrlKind::NumericDisplay:
    case CtrlKind::String:
    case CtrlKind::TextBox:
    case CtrlKind::ListBox:
    case CtrlKind::Ring:
    case CtrlKind::Led:
        return true;
    default:
        return false;
    }
}

void set_colours(QWidget* w, const Control& c) {
    // Black on white counts as the default. A palette is reset only if one was set before, so
    // widgets never coloured keep their style's own palette.
    if (c.textColor == VAL_BLACK && c.bgColor == VAL_WHITE) {
        if (w->testAttribute(Qt::WA_SetPalette)) w->setPalette(QPalette());
        return;
    }
    QPalette pal = w->palette();
    // The text colour goes to all three text roles so that it reaches line edits, labels and
    // buttons alike. The background goes only to Base, the fill of edit and list areas.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(role, rgb(c.textColor));
    pal.setColor(QPalette::Base, rgb(c.bgColor));
    w->setPalette(pal);
}

} // namespace

// ---- panel window ----------------------------------------------------------------------------

PanelWindow::PanelWindow(QtView& view, int handle, QWidget* parent, QSize design)
    : QWidget(parent, parent ? Qt::Widget : Qt::Window), view_(view), handle_(handle), design_(design) {
    // Controls are children of canvas, not of the window itself. resized places the canvas below
    // the title strip and menu bar.
    canvas = new QWidget(this);
    // A parent makes this a plain widget on the parent's canvas. Only such child panels get their
    // own title strip and close button, while top-level windows use the native title bar.
    if (parent) {
        // A child panel lies over its parent's controls: without a background of its own both
        // would show through each other. (A style sheet switches autoFillBackground off.)
        setAttribute(Qt::WA_StyledBackground);
        setObjectName("childPanel");
        setStyleSheet("#childPanel { background: palette(window); border: 1px solid palette(dark); }");
        titleStrip = new QLabel(this);
        titleStrip->setAutoFillBackground(true);
        titleStrip->setBackgroundRole(QPalette::Mid);
        titleStrip->setContentsMargins(4, 0, 4, 0);
        // NoFocus keeps keyboard focus on the control the operator was using when the button is
        // clicked.
        closeButton = new QToolButton(this);
        closeButton->setAutoRaise(true);
        closeButton->setFocusPolicy(Qt::NoFocus);
        closeButton->setToolTip("Close (Esc)");
        closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        QObject::connect(closeButton, &QToolButton::clicked, [this] { view_.operator_close(handle_); });
        // WidgetWithChildrenShortcut makes Esc act only while focus is inside this panel or its
        // controls.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr,
                                  Qt::WidgetWithChildrenShortcut);
        QObject::connect(esc, &QShortcut::activated, [this] {
            // Esc closes only when the close button is shown, which is the same condition that
            // relayout uses: a visible strip and a panel callback.
            if (closeButton->isVisible()) view_.operator_close(handle_);
        });
    }
}

// Rebuilds chrome_, the height above the canvas, from zero on each call. The model's height
// excludes chrome. For example, a 20 px strip plus a 22 px menu bar over p.height 300 gives a 342
// px widget.
void PanelWindow::relayout(const Panel& p) {
    chrome_ = 0;
    if (titleStrip) {
        const bool strip = p.titleBar && !p.title.empty();
        titleStrip->setVisible(strip);
        titleStrip->setText(qs(p.title));
        // Only a panel whose closing the program handles offers to be closed.
        closeButton->setVisible(strip && p.callback);
        if (strip) {
            titleStrip->setGeometry(0, 0, p.width, kTitleStripHeight);
            // Square button at the right end of the strip.
            closeButton->setGeometry(p.width - kTitleStripHeight, 0, kTitleStripHeight, kTitleStripHeight);
            closeButton->raise();
            chrome_ += kTitleStripHeight;
        }
    }
    if (menuBar) {
        const int h = menuBar->sizeHint().height();
        menuBar->setGeometry(0, chrome_, p.width, h);
        chrome_ += h;
    }
    setGeometry(p.left, p.top, p.width, chrome_ + p.height);
    // Called directly because resizeEvent ignores child panels. Without this call, a child panel's
    // canvas would never be placed.
    resized(p.width, chrome_ + p.height);
}

void PanelWindow::resized(int width, int height) {
    // Canvas height is at least 1, even when chrome fills the whole window.
    const int h = std::max(1, height - chrome_);
    if (menuBar) menuBar->resize(width, menuBar->height());
    // Child panels, and windows without a design size, let the canvas fill everything under the
    // chrome.
    if (!isWindow() || design_.isEmpty()) {
        canvas->setGeometry(0, chrome_, width, h);
        return;
    }
    // The controls sit at fixed places: a larger (maximised) window centres them.
    const int w = std::max(width, design_.width()), ch = std::max(h, design_.height());
    canvas->setGeometry((w - design_.width()) / 2, chrome_ + (ch - design_.height()) / 2, design_.width(),
                        design_.height());
}

void PanelWindow::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window open. operator_close only raises EVENT_CLOSE, and the
    // program then hides or discards the panel through the model.
    e->ignore(); // the panel callback decides
    view_.operator_close(handle_);
}

void PanelWindow::moveEvent(QMoveEvent*) {
    // Only visible top-level windows write their geometry back. Geometry set while the window is
    // hidden is not reported.
    if (isWindow() && isVisible()) view_.operator_geometry(handle_, geometry());
}

void PanelWindow::resizeEvent(QResizeEvent*) {
    // For top-level windows, the canvas is recentred before the new geometry goes to the model.
    if (!isWindow()) return;
    resized(width(), height());
    if (isVisible()) view_.operator_geometry(handle_, geometry());
}

// ---- view ----------------------------------------------------------------------------------------

QtView::QtView() : context_(new QObject) {
    // Parented to context_, so the timer is deleted with it. schedule_flush starts this
    // single-shot timer when text arrives within the flush interval, so that text is written even
    // if nothing else happens.
    flushTimer_ = new QTimer(context_);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(50);
    QObject::connect(flushTimer_, &QTimer::timeout, [this] { flush_text(true); });
    // Started here so that the first elapsed() call measures from construction.
    sinceFlush_.start();
}

QtView::~QtView() {
    for (auto& [h, qp] : panels_)
        if (qp.window && !qp.window->parentWidget()) delete qp.window;
    delete consoleWindow_;
    delete gridWindow_;
    for (TextOut* out : outs_)
        delete out;
    // Deleting context_ also removes its timer and any wake call still queued for it, since Qt
    // drops posted events of a deleted object.
    delete context_;
    // Runs the deleteLater calls left by panel_discarded now, so those windows are freed before
    // the view ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtView::panel_created(Panel& p) {
    Sync sync(*this);
    QWidget* parent = nullptr;
    if (p.parent) {
        auto it = panels_.find(p.parent);
        // A child panel is placed on its parent's canvas, so it moves with the parent's controls.
        // If the parent has no window, the new panel becomes a top-level window.
        if (it != panels_.end() && it->second.window) parent = it->second.window->canvas;
    }
    QtPanel& qp = panels_[p.handle];
    // The design size is the model's client size, which resized uses to centre the controls in a
    // larger window.
    qp.window = new PanelWindow(*this, p.handle, parent, QSize(p.width, p.height));
    if (!parent) qp.window->setWindowTitle(qs(p.title));
    for (auto& c : p.controls)
        create_control(p, c, qp);
    qp.window->relayout(p);
    // Every panel starts hidden. panel_changed shows it once the model's visible flag says so.
    qp.window->hide();
}

void QtView::panel_discarded(Panel& p) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end()) return;
    for (auto& [id, qc] : it->second.controls) {
        if (qc.text) {
            // Each text output is removed from outs_ before it is freed, so a later flush_text
            // never writes through a dangling pointer.
            std::erase(outs_, qc.text);
            delete qc.text;
        }
    }
    if (it->second.window) {
        it->second.window->hide();
        it->second.window->deleteLater(); // a callback of one of its widgets may be running
    }
    panels_.erase(it);
}

void QtView::panel_changed(Panel& p) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end() || !it->second.window) return;
    Sync sync(*this);
    PanelWindow* w = it->second.window;
    if (w->isWindow()) w->setWindowTitle(qs(p.title));
    w->relayout(p);
    w->setEnabled(!p.dimmed);
    // Visibility is set only when it differs, so other changes do not re-show a window that is
    // already shown.
    if (p.visible != w->isVisible()) w->setVisible(p.visible);
}

void QtView::panel_raised(Panel& p) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end() || !it->second.window) return;
    PanelWindow* w = it->second.window;
    // A child panel is only restacked within its parent. A top-level window is also activated,
    // except on the offscreen platform.
    if (!w->isWindow()) {
        w->raise();                                              // a child panel over its siblings
    } else if (QGuiApplication::platformName() != "offscreen") { // nothing to raise there
        w->raise();
        w->activateWindow();
    }
}

void QtView::create_control(Panel& p, Control& c, QtPanel& qp) {
    QWidget* canvas = qp.window->canvas;
    // Inserts the control's widget record. The handlers below capture the panel handle and id, and
    // look the model control up again when they run.
    QtControl& qc = qp.controls[c.id];
    const int panel = p.handle, id = c.id;
    auto commit = [panel, id](int data1 = 0) { fire_ctrl(panel, id, EVENT_COMMIT, data1); };
    switch (c.kind) {
    case CtrlKind::Numeric:
    case CtrlKind::NumericDisplay: {
        auto* e = new QLineEdit(canvas);
        e->setAlignment(Qt::AlignRight);
        QObject::connect(e, &QLineEdit::editingFinished, [this, panel, id, e, commit] {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m || m->indicator) return;
            char* end = nullptr;
            const std::string text = e->text().trimmed().toStdString();
            // Accepts the text only if something was parsed, nothing follows it, and the value
            // differs. For example, "12.5" passes, while "12abc" stops at 'a' and "" parses
            // nothing, so both are rejected.
            const double v = std::strtod(text.c_str(), &end);
            const bool changed = end != text.c_str() && *end == '\0' && v != m->value;
            if (changed) store_numeric(*m, v);
            Sync sync(*this);
            // The box is rewritten from the model in every case. Rejected text reverts to the
            // stored value, and accepted text takes the control's own formatting.
            e->setText(qs(format_value(*m)));
            if (changed) commit();
        });
        qc.widget = e;
        break;
    }
    case CtrlKind::String: {
        auto* e = new QLineEdit(canvas);
        QObject::connect(e, &QLineEdit::editingFinished, [this, panel, id, e, commit] {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m || m->indicator) return;
            const std::string text = e->text().toStdString();
            // editingFinished also fires when focus simply leaves the box, so unchanged text
            // raises no event.
            if (text == m->text) return;
            store_string(*m, text, true);
            commit();
        });
        qc.widget = e;
        break;
    }
    case CtrlKind::CheckBox: {
        auto* b = new QCheckBox(canvas);
        // clicked is emitted for operator clicks but not by setChecked, so sync_value's updates do
        // not come back here.
        QObject::connect(b, &QCheckBox::clicked, [this, panel, id, commit](bool on) {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m) return;
            m->value = on ? 1 : 0;
            commit();
        });
        qc.widget = b;
        break;
    }
    case CtrlKind::Toggle: {
        auto* b = new QPushButton(canvas);
        b->setCheckable(true);
        QObject::connect(b, &QPushButton::clicked, [this, panel, id, commit](bool on) {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m) return;
            m->value = on ? 1 : 0;
            auto pit = panels_.find(panel);
            // Rewrites the button text to the on or off label that matches the new value, before
            // the event runs.
            if (pit != panels_.end()) sync_value(*m, pit->second.controls[id]); // off/on label
            commit();
        });
        qc.widget = b;
        break;
    }
    case CtrlKind::Button: {
        auto* b = new QPushButton(canvas);
        // A button has no model value to store. It only raises the commit event.
        QObject::connect(b, &QPushButton::clicked, [this, commit] {
            if (!syncing()) commit();
        });
        qc.widget = b;
        break;
    }
    case CtrlKind::Led:
        qc.widget = new LedWidget(canvas);
        break;
    case CtrlKind::TextBox: {
        auto* e = new QPlainTextEdit(canvas);
        e->setReadOnly(true);
        // Caps the lines kept. trim_before_insert in the text code works from this limit.
        e->setMaximumBlockCount(kTextBoxMaxLines);
        e->setUndoRedoEnabled(false); // an undo history of every line written would grow without end
        // No wrapping and a fixed font keep one block per line, so columns stay aligned.
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        e->setPlainText(qs(join_lines(c.lines)));
        qc.widget = e;
        // Registered in outs_ so that flush_text writes this box's pending text.
        qc.text = new TextOut{e, {}, false, false};
        outs_.push_back(qc.text);
        break;
    }
    case CtrlKind::ListBox: {
        auto* l = new QListWidget(canvas);
        // sync_list keeps the raw label, with its markup, under UserRole and stores the stripped
        // text as the item text.
        l->setItemDelegate(new MarkupDelegate(l));
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        // itemChanged fires for any change of item data. Only a change of check state that differs
        // from the model fires commit, with the row in data1, after index is set to that row.
        QObject::connect(l, &QListWidget::itemChanged, [this, panel, id, l](QListWidgetItem* item) {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m) return;
            const int row = l->row(item);
            if (row < 0 || row >= static_cast<int>(m->items.size())) return;
            const bool on = item->checkState() == Qt::Checked;
            if (m->items[static_cast<std::size_t>(row)].checked == on) return;
            m->items[static_cast<std::size_t>(row)].checked = on;
            m->index = row;
            fire_ctrl(panel, id, EVENT_COMMIT, row);
        });
        // Moving the selection raises EVENT_VAL_CHANGED, not commit. Row -1, which comes when the
        // list empties, is ignored.
        QObject::connect(l, &QListWidget::currentRowChanged, [this, panel, id](int row) {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m || row < 0 || row >= static_cast<int>(m->items.size())) return;
            m->index = row;
            fire_ctrl(panel, id, EVENT_VAL_CHANGED, row);
        });
        qc.widget = l;
        break;
    }
    case CtrlKind::Ring: {
        auto* r = new QComboBox(canvas);
        // activated is emitted only for operator choices, not for setCurrentIndex.
        QObject::connect(r, &QComboBox::activated, [this, panel, id, commit](int row) {
            Control* m = model_ctrl(panel, id);
            if (syncing() || !m || row < 0 || row >= static_cast<int>(m->items.size())) return;
            m->index = row;
            commit();
        });
        qc.widget = r;
        break;
    }
    case CtrlKind::TextMessage:
        qc.widget = new QLabel(canvas);
        break;
    case CtrlKind::Timer:
        // A timer has no widget. Parenting it to the panel window deletes it along with the
        // window.
        qc.timer = new QTimer(qp.window);
        QObject::connect(qc.timer, &QTimer::timeout, [panel, id] {
            Control* m = model_ctrl(panel, id);
            // inCallback stops a tick from starting while the previous tick's event is still
            // running. The control is looked up again afterwards because the callback may have
            // discarded it.
            if (!m || m->inCallback) return;
            m->inCallback = true;
            fire_ctrl(panel, id, EVENT_TIMER_TICK);
            if ((m = model_ctrl(panel, id))) m->inCallback = false;
        });
        break;
    case CtrlKind::Picture:
    case CtrlKind::Decoration: {
        auto* f = new QFrame(canvas);
        f->setFrameStyle(c.kind == CtrlKind::Picture ? QFrame::Panel | QFrame::Sunken
                                                     : QFrame::Box | QFrame::Sunken);
        // Lowered to the bottom of the canvas stack, so the frame sits behind controls created
        // before it. Those created later stack above it anyway.
        f->lower();
        qc.widget = f;
        break;
    }
    case CtrlKind::Chart:
        qc.widget = new ChartWidget(canvas);
        break;
    }
    if (qc.widget) {
        // Focus changes on the widget reach operator_focus, which turns them into focus events.
        qc.widget->installEventFilter(
            new FocusWatcher(qc.widget, [this, panel, id](bool in) { operator_focus(panel, id, in); }));
    }
    if (has_caption(c.kind)) {
        qc.caption = new QLabel(canvas);
        // The buddy lets the caption's mnemonic move focus to the control. An LED takes no input,
        // so it gets no buddy.
        if (qc.widget && c.kind != CtrlKind::Led) qc.caption->setBuddy(qc.widget);
    }
    sync_control(p, c, qc);
    // Lists are filled after the first sync, and sync_list then applies the index to the filled
    // items.
    if (c.kind == CtrlKind::ListBox || c.kind == CtrlKind::Ring) sync_list(c, qc);
}

void QtView::sync_control(Panel&, Control& c, QtControl& qc) {
    Sync sync(*this);
    if (qc.timer) {
        // The interval is in seconds and is converted to milliseconds, with a floor of 1 ms. For
        // example, 0.25 gives 250.
        qc.timer->setInterval(static_cast<int>(std::lround(std::max(c.interval, 0.001) * 1000)));
        const bool run = c.enabled && !c.dimmed && c.interval > 0;
        // start() restarts a running timer. The isActive check avoids pushing back the next tick
        // on every unrelated change.
        if (run && !qc.timer->isActive()) qc.timer->start();
        if (!run) qc.timer->stop();
    }
    QWidget* w = qc.widget;
    if (!w) return;
    // Width and height are at least 1 px.
    w->setGeometry(c.left, c.top, std::max(c.width, 1), std::max(c.height, 1));
    w->setVisible(c.visible);
    w->setEnabled(!c.dimmed);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setReadOnly(c.indicator);
        // 32767 is QLineEdit's own default limit. A String control's maxLength replaces it only
        // when positive.
        e->setMaxLength(c.kind == CtrlKind::String && c.maxLength > 0 ? c.maxLength : 32767);
    }
    // Check boxes, toggles, rings and list boxes have no read-only mode. As indicators they are
    // made blind to the mouse and unfocusable, while line edits use setReadOnly instead.
    const bool inert = c.indicator && (c.kind == CtrlKind::CheckBox || c.kind == CtrlKind::Toggle ||
                                       c.kind == CtrlKind::Ring || c.kind == CtrlKind::ListBox);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    w->setFocusPolicy(inert ? Qt::NoFocus
                            : (c.kind == CtrlKind::TextMessage ? Qt::NoFocus : Qt::StrongFocus));
    set_colours(w, c);
    if (qc.caption) {
        const QString text = qs(qt_mnemonic(c.label));
        qc.caption->setText(text);
        // The caption is as wide as the control, or wider if its text needs more room.
        const int width = std::max(c.width, qc.caption->sizeHint().width());
        // An LED's caption sits 4 px to its right, not above it.
        if (c.kind == CtrlKind::Led)
            qc.caption->setGeometry(c.left + c.width + 4, c.top, width, std::max(c.height, kCaptionHeight));
        else {
            // A label of several lines grows upwards, clear of its control.
            const int lines = 1 + static_cast<int>(std::count(c.label.begin(), c.label.end(), '\n'));
            const int height = lines * kCaptionHeight;
            qc.caption->setGeometry(c.left, std::max(0, c.top - height - 2), width, height);
        }
        qc.caption->setVisible(c.visible && !c.label.empty());
        qc.caption->setEnabled(!c.dimmed);
    }
    sync_value(c, qc);
}

void QtView::sync_value(Control& c, QtControl& qc) {
    // The Sync guard is held while widgets are set, and handlers return early while syncing()
    // holds. Programmatic updates therefore do not come back as operator changes.
    Sync sync(*this);
    QWidget* w = qc.widget;
    if (!w) return;
    switch (c.kind) {
    case CtrlKind::Numeric:
    case CtrlKind::NumericDisplay:
        // Numeric text is always reformatted, so precision changes show at once.
        static_cast<QLineEdit*>(w)->setText(qs(format_value(c)));
        break;
    case CtrlKind::String:
        // Text is set only when it differs, because setText moves the cursor to the end.
        if (static_cast<QLineEdit*>(w)->text() != qs(c.text)) static_cast<QLineEdit*>(w)->setText(qs(c.text));
        break;
    case CtrlKind::CheckBox: {
        auto* b = static_cast<QCheckBox*>(w);
        b->setText(qs(qt_mnemonic(c.label)));
        b->setChecked(c.value != 0);
        break;
    }
    case CtrlKind::Toggle: {
        auto* b = static_cast<QPushButton*>(w);
        const auto [off, on] = toggle_labels(c.label);
        b->setChecked(c.value != 0);
        b->setText(qs(qt_mnemonic(c.value != 0 ? on : off)));
        break;
    }
    case CtrlKind::Button:
        static_cast<QPushButton*>(w)->setText(qs(qt_mnemonic(c.label)));
        break;
    case CtrlKind::Led:
        static_cast<LedWidget*>(w)->set(c.value != 0, c.onColor, c.offColor);
        break;
    case CtrlKind::TextMessage:
        static_cast<QLabel*>(w)->setText(qs(strip_markup(c.text)));
        break;
    case CtrlKind::Chart:
        static_cast<ChartWidget*>(w)->set_chart(c.chart);
        break;
    case CtrlKind::ListBox: {
        auto* l = static_cast<QListWidget*>(w);
        // The index is applied only when it differs and is below the item count.
        if (c.index != l->currentRow() && c.index < l->count()) l->setCurrentRow(c.index);
        break;
    }
    case CtrlKind::Ring: {
        auto* r = static_cast<QComboBox*>(w);
        if (c.index != r->currentIndex() && c.index < r->count()) r->setCurrentIndex(c.index);
        break;
    }
    default:
        break;
    }
}

void QtView::sync_list(Control& c, QtControl& qc) {
    Sync sync(*this);
    // List items are reused in place. Extra rows are removed from the end and missing ones
    // appended, so the rows that stay keep their widgets.
    if (auto* l = qobject_cast<QListWidget*>(qc.widget.data())) {
        const int n = static_cast<int>(c.items.size());
        while (l->count() > n)
            delete l->takeItem(l->count() - 1);
        for (int i = 0; i < n; ++i) {
            const auto& item = c.items[static_cast<std::size_t>(i)];
            QListWidgetItem* w = l->item(i);
            if (!w) {
                w = new QListWidgetItem(l);
                w->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                w->setCheckState(Qt::Unchecked); // shows the check box from the start
            }
            const QString raw = qs(item.label);
            // Text is rewritten only when the raw label changed. Unchanged rows do not emit
            // itemChanged.
            if (w->data(Qt::UserRole).toString() != raw) {
                w->setData(Qt::UserRole, raw);
                w->setText(qs(strip_markup(item.label)));
            }
            const auto state = item.checked ? Qt::Checked : Qt::Unchecked;
            if (w->checkState() != state) w->setCheckState(state);
        }
    } else if (auto* r = qobject_cast<QComboBox*>(qc.widget.data())) {
        // A combo box is rebuilt from scratch each time. The sync_value call below then restores
        // its current index.
        r->clear();
        for (const auto& item : c.items)
            r->addItem(qs(strip_markup(item.label)));
    }
    sync_value(c, qc);
}

void QtView::control_changed(Panel& p, Control& c) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end()) return;
    auto ct = it->second.controls.find(c.id);
    // A control with no widget record, or a panel that is not known, is ignored.
    if (ct != it->second.controls.end()) sync_control(p, c, ct->second);
}

void QtView::list_changed(Panel& p, Control& c) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end()) return;
    auto ct = it->second.controls.find(c.id);
    // Like control_changed, this does nothing for an unknown panel or control.
    if (ct != it->second.controls.end()) sync_list(c, ct->second);
}

void QtView::focus_control(Panel& p, Control& c) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end()) return;
    auto ct = it->second.controls.find(c.id);
    if (ct == it->second.controls.end() || !ct->second.widget) return;
    Sync sync(*this);
    // Set under Sync, so the focus change the program asks for is not reported back as an operator
    // focus event.
    ct->second.widget->setFocus(Qt::OtherFocusReason);
}

// ---- operator side ---------------------------------------------------------------------------

void QtView::operator_geometry(int panel, const QRect& client) {
    // Geometry changes caused by the program's own updates are not written back.
    if (syncing()) return;
    Panel* p = model_panel(panel);
    auto it = panels_.find(panel);
    if (!p || it == panels_.end() || !it->second.window) return;
    p->top = client.y();
    p->left = client.x();
    p->width = client.width();
    // The model keeps the client height without chrome. For example, a 342 px window with 42 px of
    // chrome stores 300.
    p->height = std::max(1, client.height() - it->second.window->chrome());
    Sync sync(*this);
    // Recentres the canvas under the guard, so the geometry it sets is not reported again.
    it->second.window->resized(client.width(), client.height());
}

void QtView::operator_close(int panel) {
    // Closing is left to the panel's event. The window itself stays as it is.
    fire_panel(panel, EVENT_CLOSE);
}

void QtView::operator_focus(int panel, int control, bool in) {
    if (syncing()) return;
    Panel* p = model_panel(panel);
    if (!p) return;
    if (in) {
        // Focus returning to the control that is already active fires nothing. Losing focus always
        // fires.
        if (p->activeCtrl == control) return;
        p->activeCtrl = control;
        fire_ctrl(panel, control, EVENT_GOT_FOCUS);
    } else {
        fire_ctrl(panel, control, EVENT_LOST_FOCUS);
    }
}

// ---- loops -----------------------------------------------------------------------------------

void QtView::run_loop() {
    auto& r = rt();
    // Returns at once if the model has no loop or the innermost one is already marked to quit.
    if (r.loops.empty() || r.loops.back().quit) return;
    // Pending text is written before the loop blocks, so the window is current while the program
    // waits.
    flush_text(true);
    if (!r.posted.empty()) wake();
    QEventLoop loop;
    // loops_ mirrors the nesting, so quit_loop can exit the innermost loop only.
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
}

void QtView::quit_loop() {
    if (!loops_.empty()) loops_.back()->exit(0);
}

void QtView::wake() {
    // Runs posted work from the event loop rather than inside the caller. The queued connection
    // defers it until control returns to the loop.
    QMetaObject::invokeMethod(
        context_,
        [] {
            auto& r = rt();
            // Handles at most the number of items posted at the start. Work posted meanwhile waits
            // for the next wake. For example, with 3 items where the first posts 2 more, 3 run now
            // and a new wake runs the other 2.
            for (std::size_t n = r.posted.size(); n > 0; --n) {
                // Stops early when the innermost loop is told to quit or when run_one_posted
                // reports nothing run. Anything left then triggers another wake.
                if (!r.loops.empty() && r.loops.back().quit) break;
                if (!run_one_posted()) break;
            }
            if (!r.posted.empty()) view().wake();
        },
        Qt::QueuedConnection);
}

void QtView::process_events(bool drawOnly) {
    // drawOnly leaves operator input queued and still handles painting, timers and posted events.
    QCoreApplication::processEvents(drawOnly ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void QtView::beep() {
    QApplication::beep();
}

int QtView::open_document(const std::string& path) {
    // The base check runs first, and any nonzero error it gives is returned as is.
    if (int e = View::open_document(path)) return e;
    // A path containing "://" is taken as a URL, and anything else as a local file.
    const QUrl url = path.find("://") != std::string::npos ? QUrl(qs(path)) : QUrl::fromLocalFile(qs(path));
    return QDesktopServices::openUrl(url) ? ok() : fail(UIE_FileError, "no viewer for " + path);
}

void QtView::set_identity(const std::string& desktopFileName, const std::string& iconFile) {
    if (!desktopFileName.empty()) QGuiApplication::setDesktopFileName(qs(desktopFileName));
    // The shipped image first: the theme's entry may be an SVG this Qt cannot draw.
    QIcon icon;
    // Loading a pixmap first tests that the file can be read as an image.
    if (!iconFile.empty() && !QPixmap(qs(iconFile)).isNull()) icon = QIcon(qs(iconFile));
    if (icon.isNull() && !desktopFileName.empty()) icon = QIcon::fromTheme(qs(desktopFileName));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

int QtView::save_panel_image(Panel& p, const std::string& path) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end() || !it->second.window) return fail(UIE_BadPanelHandle, "panel has no window");
    // Pending text is flushed and non-input events processed, so the grab shows the current text
    // and layout.
    flush_text(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PanelWindow* w = it->second.window;
    w->ensurePolished();
    const QPixmap image = w->grab();
    if (image.isNull() || !image.save(qs(path), "PNG"))
        return fail(UIE_FileError, "cannot write panel image " + path);
    return ok();
}

void QtView::grid_changed() {
    const auto& r = rt();
    // The grid window is created only when it is first to be shown. After that, its title and
    // picture are updated even while it is hidden.
    if (!gridWindow_) {
        if (!r.gridVisible) return;
        gridWindow_ = new GridWindow;
    }
    gridWindow_->setWindowTitle(QString::fromStdString(r.grid.title));
    gridWindow_->grid->set_picture(r.grid);
    // The window is shown and raised when it should be visible and is hidden, or when the model
    // asks for a raise.
    if (r.gridVisible && (!gridWindow_->isVisible() || r.gridRaise)) {
        gridWindow_->show();
        gridWindow_->raise();
        if (QGuiApplication::platformName() != "offscreen") gridWindow_->activateWindow();
    } else if (!r.gridVisible && gridWindow_->isVisible()) {
        gridWindow_->hide();
    }
}

int QtView::save_grid_image(const std::string& path) {
    // Renders a separate widget, so the image does not depend on whether the grid window exists or
    // is visible.
    GridWidget widget;
    widget.set_picture(rt().grid);
    widget.ensurePolished();
    const QPixmap image = widget.grab();
    if (image.isNull() || !image.save(QString::fromStdString(path), "PNG"))
        return fail(UIE_FileError, "cannot write grid image " + path);
    return ok();
}

QWidget* QtView::popup_parent() const {
    // Returns the top-level window holding the active panel, which for a child panel is its
    // parent's window, and only if that window is visible. Otherwise it returns nullptr.
    auto it = panels_.find(rt().activePanel);
    if (it == panels_.end() || !it->second.window) return nullptr;
    QWidget* w = it->second.window->window();
    return w && w->isVisible() ? w : nullptr;
}

// ---- factory ---------------------------------------------------------------------------------

std::unique_ptr<View> make_qt_view(int argc, char** argv, int* error) {
    // True only when the variable exists and is not empty.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!QApplication::instance()) {
        // Without a platform choice or a display variable, this gives an error code up front
        // instead of creating the application.
        if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
            *error = fail(UIE_NotInitialized,
                          "no display to show windows on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)");
            return nullptr;
        }
        // QApplication keeps a reference to argc and the argument array for its whole life.
        static int qargc = 0;
        // Static, so the strings outlive this call. They are never added to after argp is built,
        // so the pointers into them stay valid.
        static std::vector<std::string> args;
        static std::vector<char*> argp;
        // Copying stops at argc or at the first null entry, whichever comes first.
        for (int i = 0; i < argc && argv && argv[i]; ++i)
            args.emplace_back(argv[i]);
        // An empty list still gives QApplication a program name.
        if (args.empty()) args.emplace_back("qv-rlx");
        for (auto& a : args)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        qargc = static_cast<int>(args.size());
        new QApplication(qargc, argp.data()); // lives until the process ends
    }
    // An instance that is not a QApplication cannot host widgets, so the view refuses to start.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        *error = fail(UIE_NotInitialized, "a non-GUI Qt application is already running");
        return nullptr;
    }
    // Fusion is set whenever a view is created, after the application check.
    QApplication::setStyle("Fusion");
    return std::make_unique<QtView>();
}

} // namespace qvui
