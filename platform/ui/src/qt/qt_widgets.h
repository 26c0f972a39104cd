// Widgets the run-time needs beyond Qt's own: the LED, the list item painter that shows the
// colour prefixes and tab codes, the focus watcher and the console window.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

namespace qvui {

class LedWidget : public QWidget {
public:
    using QWidget::QWidget;
    void set(bool on, int onColor, int offColor);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
    int onColor_ = 0x00FF00, offColor_ = 0x404040;
};

// Paints an item from its raw label (Qt::UserRole): runs of colour, placed at tab positions.
class MarkupDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Reports operator focus changes (not those from switching windows or opening popups).
class FocusWatcher : public QObject {
public:
    FocusWatcher(QObject* parent, std::function<void(bool in)> fn) : QObject(parent), fn_(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void(bool)> fn_;
};

class ConsoleWindow : public QWidget {
public:
    ConsoleWindow(std::function<void(const QRect&)> moved, std::function<void()> closed);
    QPlainTextEdit* edit = nullptr;

protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    std::function<void(const QRect&)> moved_;
    std::function<void()> closed_;
};

inline QColor rgb(int c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

} // namespace qvui
