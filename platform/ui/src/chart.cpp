// Chart controls: the data lives in the model; a view draws it.
#include "model.h"
#include "view.h"

using namespace qvui;

namespace {

Control* chart_control(int panel, int control, Panel** owner) {
    Control* c = find_control(panel, control, owner);
    if (c && c->kind != CtrlKind::Chart) {
        fail(UIE_BadControl, describe(**owner, *c) + ": not a chart");
        return nullptr;
    }
    return c;
}

} // namespace

// Every series is checked before anything is stored, so a rejected call leaves the control's
// previous data and view untouched. For example, a series with 3 x and 2 y values fails with "has
// 3 x and 2 y values".
int SetChartData(int panel, int control, const ChartData& chart) {
    Panel* p = nullptr;
    Control* c = chart_control(panel, control, &p);
    if (!c) return last_code();
    for (const auto& s : chart.series)
        if (s.x.size() != s.y.size())
            return fail(UIE_BadValue, describe(*p, *c) + ": series \"" + s.name + "\" has " +
                                          std::to_string(s.x.size()) + " x and " +
                                          std::to_string(s.y.size()) + " y values");
    c->chart = chart;
    view().control_changed(*p, *c);
    return ok();
}

int GetChartData(int panel, int control, ChartData* chart) {
    // The output pointer is checked before the control lookup, so a null pointer is reported even
    // when the handles are also bad.
    if (!chart) return fail(UIE_BadValue, "null pointer");
    Panel* p = nullptr;
    Control* c = chart_control(panel, control, &p);
    if (!c) return last_code();
    *chart = c->chart;
    return ok();
}
