#include "qt_grid.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "../view.h"

namespace qvui {

namespace {

constexpr int kCellW = 36, kCellH = 18, kLabelW = 40, kTitleH = 24, kGap = 12, kLegendH = 26;

QColor rgb(int c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Dark cells take white text.
QColor text_on(int c) {
    const int luma = (((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000;
    return luma < 150 ? Qt::white : Qt::black;
}

} // namespace

GridWidget::GridWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void GridWidget::set_picture(const GridPicture& picture) {
    picture_ = picture;
    blockTop_.clear();
    int width = 130 * static_cast<int>(picture_.legend.size()) + 8;
    int y = kLegendH;
    for (const auto& b : picture_.blocks) {
        blockTop_.push_back(y + kTitleH);
        y += kTitleH + b.rows * kCellH + kGap;
        width = std::max(width, kLabelW + b.columns * kCellW + 8);
    }
    size_ = QSize(width, y + 4);
    resize(size_);
    update();
}

QSize GridWidget::sizeHint() const {
    return size_;
}

void GridWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(10);
    p.setFont(f);
    int x = 4;
    for (const auto& l : picture_.legend) {
        p.fillRect(x, 6, 14, 14, rgb(l.colour));
        p.setPen(Qt::darkGray);
        p.drawRect(x, 6, 14, 14);
        p.setPen(Qt::black);
        p.drawText(x + 20, 17, QString::fromStdString(l.text));
        x += 130;
    }
    const QRect dirty = e->rect();
    for (std::size_t i = 0; i < picture_.blocks.size(); ++i) {
        const auto& b = picture_.blocks[i];
        const int top = blockTop_[i];
        QFont bold = f;
        bold.setBold(true);
        bold.setPixelSize(12);
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(4, top - 7, QString::fromStdString(b.title));
        p.setFont(f);
        for (int r = 0; r < b.rows && r < static_cast<int>(b.rowLabels.size()); ++r)
            p.drawText(4, top + r * kCellH + 13, QString::fromStdString(b.rowLabels[r]));
        for (const auto& c : b.cells) {
            const QRect cell(kLabelW + (c.column - 1) * kCellW, top + (c.row - 1) * kCellH, kCellW - 1,
                             kCellH - 1);
            if (!cell.intersects(dirty)) continue;
            p.fillRect(cell, rgb(c.colour));
            if (!c.text.empty()) {
                p.setPen(text_on(c.colour));
                p.drawText(cell, Qt::AlignCenter, QString::fromStdString(c.text));
            }
        }
    }
}

const GridCell* GridWidget::cell_at(QPoint pt) const {
    for (std::size_t i = 0; i < picture_.blocks.size(); ++i) {
        const auto& b = picture_.blocks[i];
        const int top = blockTop_[i];
        if (pt.y() < top || pt.y() >= top + b.rows * kCellH || pt.x() < kLabelW) continue;
        const int row = (pt.y() - top) / kCellH + 1, column = (pt.x() - kLabelW) / kCellW + 1;
        for (const auto& c : b.cells)
            if (c.row == row && c.column == column) return &c;
    }
    return nullptr;
}

bool GridWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const GridCell* c = cell_at(help->pos());
        if (c && !c->tip.empty())
            QToolTip::showText(help->globalPos(), QString::fromStdString(c->tip), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

// A cell the program can take a click on shows a pointing hand.
void GridWidget::mouseMoveEvent(QMouseEvent* e) {
    const GridCell* c = cell_at(e->position().toPoint());
    const bool pickable = c && !c->key.empty() && grid_cells_pickable();
    setCursor(pickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(e);
}

void GridWidget::mouseReleaseEvent(QMouseEvent* e) {
    const GridCell* c = e->button() == Qt::LeftButton ? cell_at(e->position().toPoint()) : nullptr;
    if (!c || c->key.empty()) return QWidget::mouseReleaseEvent(e);
    // The callback may replace the picture (and so the cell): hand it a copy of the key.
    const std::string key = c->key;
    fire_grid_cell(key);
}

GridWindow::GridWindow() {
    grid = new GridWidget;
    setWidget(grid);
    setWidgetResizable(false);
    resize(1000, 600);
}

void GridWindow::closeEvent(QCloseEvent* e) {
    rt().gridVisible = false;
    QScrollArea::closeEvent(e);
}

} // namespace qvui
