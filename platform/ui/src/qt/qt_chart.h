// The chart control of the Qt view: lines over numbered points drawn with QPainter, scaled to
// fit, with a legend above and the axes' ticks labelled.
#pragma once

#include <QWidget>

#include "ui/ui.h"

namespace qvui {

class ChartWidget : public QWidget {
public:
    explicit ChartWidget(QWidget* parent = nullptr);
    void set_chart(const ChartData& chart);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ChartData chart_;
};

} // namespace qvui
