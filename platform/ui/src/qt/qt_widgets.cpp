/*
 * Draws the widgets the Qt view needs beyond Qt's stock ones. LedWidget paints a shaded round lamp
 * in one of two colours. MarkupDelegate paints list items from the raw label in Qt::UserRole,
 * splitting it with parse_markup into coloured runs placed at tab columns. FocusWatcher passes
 * operator focus changes to a callback. ConsoleWindow holds a read-only text box and reports its
 * geometry and closing through the two callbacks it was given.
 */
#include "qt_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "../markup.h"

namespace qvui {

void LedWidget::set(bool on, int onColor, int offColor) {
    // Repaints only when the state or a colour changed, so repeated calls with the same values
    // cost nothing.
    if (on == on_ && onColor == onColor_ && offColor == offColor_) return;
    on_ = on;
    onColor_ = onColor;
    offColor_ = offColor;
    update();
}

void LedWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter leaves a 1-pixel margin and is never below 4: a 20x12 widget gets d = 10 at x =
    // 5, y = 1.
    const int d = std::max(4, std::min(width(), height()) - 2);
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    const QColor c = rgb(on_ ? onColor_ : offColor_);
    // The highlight centre sits a fifth of the diameter up and left of the middle, with radius 0.7
    // d, so the lighter colour fades to the plain one toward the lower right.
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d * 0.7);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(QPen(c.darker(200), 1));
    p.drawEllipse(r);
}

void MarkupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The label is read from Qt::UserRole, and opt.text is cleared so the style does not draw a
    // second, unparsed copy under the markup.
    const QString raw = index.data(Qt::UserRole).toString();
    opt.text.clear();
    // The item's own colours tell the state of a test (blue while it runs); a filled selection
    // highlight would look like one of them, so the current item is only outlined.
    const bool selected = opt.state & QStyle::State_Selected;
    opt.state &= ~QStyle::State_Selected;
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (selected) {
        painter->save();
        painter->setPen(QPen(opt.palette.color(QPalette::Highlight), 1, Qt::DashLine));
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
    QRect area = opt.rect.adjusted(4, 0, -2, 0);
    // With a check box the text starts 5 pixels right of the indicator; without one it starts 4
    // pixels in from the item's left.
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) area.setLeft(check.right() + 5);
    const QFontMetrics fm(opt.font);
    const QColor normal = opt.palette.color(QPalette::Text);
    const int gap = fm.horizontalAdvance(QStringLiteral("  "));
    painter->save();
    painter->setFont(opt.font);
    int x = area.left();
    for (const auto& seg : parse_markup(raw.toStdString())) {
        const QString text = QString::fromStdString(seg.text);
        const int width = fm.horizontalAdvance(text);
        if (seg.tab >= 0) {
            // A text longer than its column pushes the next one along instead of running into it.
            const int column = area.left() + seg.tab;
            // Example: area left 0, tab 100, previous run ending at 120 and gap 10 give x = 130
            // for a left-aligned run; the first run and right or centre runs start from the
            // column, then step back by the full or half width.
            x = x > area.left() && seg.align == 'l' ? std::max(column, x + gap) : column;
            if (seg.align == 'r') x -= width;
            if (seg.align == 'c') x -= width / 2;
        }
        const QRect r(x, area.top(), width, area.height());
        if (seg.bg >= 0) painter->fillRect(r, rgb(seg.bg));
        painter->setPen(seg.fg >= 0 ? rgb(seg.fg) : normal);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
        // Runs without a tab follow straight on from where the previous run ended.
        x += width;
    }
    painter->restore();
}

bool FocusWatcher::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // fn_ gets true for FocusIn and false for FocusOut.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            fn_(e->type() == QEvent::FocusIn);
    }
    // The event is never consumed, so the watched widget still receives it.
    return QObject::eventFilter(watched, e);
}

ConsoleWindow::ConsoleWindow(std::function<void(const QRect&)> moved, std::function<void()> closed)
    : QWidget(nullptr, Qt::Window), moved_(std::move(moved)), closed_(std::move(closed)) {
    setWindowTitle("Standard Input/Output");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read-only, with no undo history, no wrapping and the system's fixed-pitch font, so columns
    // of output keep their alignment.
    edit = new QPlainTextEdit(this);
    edit->setReadOnly(true);
    edit->setUndoRedoEnabled(false);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(edit);
}

void ConsoleWindow::moveEvent(QMoveEvent*) {
    // Moves and resizes that arrive while the window is hidden are not passed on.
    if (isVisible()) moved_(geometry());
}
void ConsoleWindow::resizeEvent(QResizeEvent*) {
    if (isVisible()) moved_(geometry());
}
void ConsoleWindow::closeEvent(QCloseEvent* e) {
    // The close is always accepted, which hides the window; closed_ then tells the owner.
    e->accept();
    closed_();
}

} // namespace qvui
