#include "qt_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qvui {

namespace {

QColor rgb(int c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Round steps (1, 2, 5 times a power of ten) giving about `want` ticks over [lo, hi].
double tick_step(double lo, double hi, int want) {
    const double raw = (hi - lo) / std::max(want, 1);
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

QString number(double v) {
    if (std::fabs(v) < 1e-12) v = 0;
    return QString::number(v, 'g', 4);
}

struct Range {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

} // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void ChartWidget::set_chart(const ChartData& chart) {
    chart_ = chart;
    update();
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetrics fm(f);
    p.fillRect(rect(), Qt::white); // whatever colours the control was given: a chart is drawn on white
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    Range xr, yr;
    for (const auto& s : chart_.series)
        for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
            if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) {
                xr.add(s.x[i]);
                yr.add(s.y[i]);
            }
    if (xr.empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(chart_.empty));
        return;
    }
    if (xr.hi == xr.lo) {
        xr.lo -= 1;
        xr.hi += 1;
    }
    if (yr.hi == yr.lo) {
        const double d = yr.hi == 0 ? 1 : std::fabs(yr.hi) * 0.1;
        yr.lo -= d;
        yr.hi += d;
    }
    const double ystep = tick_step(yr.lo, yr.hi, 5);
    yr.lo = std::floor(yr.lo / ystep) * ystep;
    yr.hi = std::ceil(yr.hi / ystep) * ystep;

    // Plot area: the y labels on the left, the legend above, the x labels and caption below.
    int labelW = 0;
    for (double v = yr.lo; v <= yr.hi + ystep / 2; v += ystep)
        labelW = std::max(labelW, fm.horizontalAdvance(number(v)));
    const QRect area(labelW + 14, 28, width() - labelW - 26, height() - 28 - 2 * fm.height() - 12);
    if (area.width() < 20 || area.height() < 20) return;
    auto px = [&](double x) { return area.left() + (x - xr.lo) / (xr.hi - xr.lo) * area.width(); };
    auto py = [&](double y) { return area.bottom() - (y - yr.lo) / (yr.hi - yr.lo) * area.height(); };

    for (double v = yr.lo; v <= yr.hi + ystep / 2; v += ystep) {
        const double y = py(v);
        p.setPen(QColor(0xE4, 0xE4, 0xE4));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(4, y - fm.height() / 2.0, labelW + 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, number(v));
    }
    std::vector<ChartTick> ticks = chart_.xTicks;
    if (ticks.empty()) {
        const double step = std::max(1.0, tick_step(xr.lo, xr.hi, 8));
        for (double v = std::ceil(xr.lo / step) * step; v <= xr.hi; v += step)
            ticks.push_back({v, number(v).toStdString()});
    }
    // Labels that would run into the one before are left out.
    double freeFrom = -1e9;
    for (const auto& t : ticks) {
        if (t.x < xr.lo || t.x > xr.hi) continue;
        const QString text = QString::fromStdString(t.text);
        const double x = px(t.x), w = fm.horizontalAdvance(text);
        p.setPen(Qt::black);
        p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        const double left = std::clamp(x - w / 2, 0.0, width() - w - 2);
        if (left < freeFrom) continue;
        p.drawText(QPointF(left, area.bottom() + 6 + fm.ascent()), text);
        freeFrom = left + w + 10;
    }
    p.setPen(Qt::black);
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    p.drawText(QRect(area.left(), height() - fm.height() - 4, area.width(), fm.height()), Qt::AlignHCenter,
               QString::fromStdString(chart_.xCaption));
    p.drawText(QPointF(4, 12 + fm.ascent() / 2.0), QString::fromStdString(chart_.yCaption));

    // The legend, right of the y caption.
    int lx = std::max(labelW + 14, fm.horizontalAdvance(QString::fromStdString(chart_.yCaption)) + 24);
    for (const auto& s : chart_.series) {
        if (s.name.empty()) continue;
        QPen pen(rgb(s.colour), 2, s.dashed ? Qt::DashLine : Qt::SolidLine);
        p.setPen(pen);
        const int ly = 12;
        if (s.line) p.drawLine(lx, ly, lx + 18, ly);
        if (s.markers) {
            p.setBrush(rgb(s.colour));
            p.drawEllipse(QPointF(lx + 9, ly), 3, 3);
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(Qt::black);
        const QString name = QString::fromStdString(s.name);
        p.drawText(QPointF(lx + 22, ly + fm.ascent() / 2.0 - 1), name);
        lx += 22 + fm.horizontalAdvance(name) + 16;
    }

    p.setClipRect(area.adjusted(-4, -4, 4, 4));
    for (const auto& s : chart_.series) {
        const std::size_t n = std::min(s.x.size(), s.y.size());
        if (s.line) {
            QPainterPath path;
            bool open = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
                    open = false; // a gap in the line
                    continue;
                }
                const QPointF pt(px(s.x[i]), py(s.y[i]));
                if (open) {
                    path.lineTo(pt);
                } else {
                    path.moveTo(pt);
                    open = true;
                }
            }
            p.setPen(QPen(rgb(s.colour), s.dashed ? 1.5 : 2, s.dashed ? Qt::DashLine : Qt::SolidLine));
            p.drawPath(path);
        }
        if (s.markers) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(s.colour));
            const double r = n > 200 ? 1.5 : 3;
            for (std::size_t i = 0; i < n; ++i)
                if (std::isfinite(s.x[i]) && std::isfinite(s.y[i]))
                    p.drawEllipse(QPointF(px(s.x[i]), py(s.y[i])), r, r);
            p.setBrush(Qt::NoBrush);
        }
    }
}

} // namespace qvui
