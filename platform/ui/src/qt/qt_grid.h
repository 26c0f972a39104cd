// The colour grid window of the Qt view: blocks of coloured cells drawn with QPainter, a text on
// the cells that carry one, the cell's tip on hover.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include "ui/ui.h"

namespace qvui {

class GridWidget : public QWidget {
public:
    explicit GridWidget(QWidget* parent = nullptr);
    void set_picture(const GridPicture& picture);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const GridCell* cell_at(QPoint p) const;
    GridPicture picture_;
    std::vector<int> blockTop_; // y of each block's first row
    QSize size_;
};

// The window: the grid in a scroll area; closing it hides it as HideGridWindow would.
class GridWindow : public QScrollArea {
public:
    GridWindow();
    GridWidget* grid = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace qvui
