// Start and end of the run-time, the event loops and ProcessSystemEvents. The headless loop
// delivers posted operator actions one at a time and returns -1 when none is left, so a test
// or a batch run can never hang in it.
#include <cstdlib>

#include "model.h"
#include "qt/qt_view_factory.h"
#include "qvclock/clock.h"
#include "view.h"

using namespace qvui;

namespace qvui {

namespace {
Control* quiet_find(int panel, int control) {
    auto& panels = rt().panels;
    auto it = panels.find(panel);
    return it == panels.end() ? nullptr : it->second->find(control);
}
} // namespace

void tick_timers() {
    std::vector<std::pair<int, int>> timers;
    for (const auto& [h, p] : rt().panels)
        for (const auto& c : p->controls)
            if (c.kind == CtrlKind::Timer) timers.emplace_back(h, c.id);
    for (auto [panel, id] : timers) {
        Control* c = quiet_find(panel, id);
        if (!c || !c->enabled || c->dimmed || !(c->interval > 0) || c->inCallback) continue;
        const double now = qvclock::Seconds();
        if (c->nextTick < 0) {
            c->nextTick = now + c->interval;
            continue;
        }
        if (now < c->nextTick) continue;
        c->nextTick = now + c->interval; // ticks missed while busy are not made up
        c->inCallback = true;
        fire_ctrl(panel, id, EVENT_TIMER_TICK);
        if ((c = quiet_find(panel, id))) c->inCallback = false;
    }
}

bool run_one_posted() {
    auto& q = rt().posted;
    if (q.empty()) return false;
    auto action = std::move(q.front());
    q.pop_front();
    if (action) action();
    return true;
}

} // namespace qvui

int InitCVIRTE(int argc, char** argv, UiBackend backend) {
    auto& r = rt();
    if (r.initialized) {
        if (r.backend == backend) return ok();
        if (!r.panels.empty())
            return fail(UIE_NotInitialized, "the run-time is already running with the other backend");
        CloseCVIRTE();
    }
    if (backend == UiBackend::Qt) {
        int error = 0;
        r.view = make_qt_view(argc, argv, &error);
        if (!r.view) return error;
    }
    r.backend = backend;
    r.initialized = true;
    return ok();
}

UiBackend CurrentUiBackend() {
    return rt().backend;
}

void CloseCVIRTE() {
    auto& r = rt();
    std::vector<int> top;
    for (const auto& [h, p] : r.panels)
        if (p->parent == 0) top.push_back(h);
    for (int h : top)
        DiscardPanel(h);
    while (!r.menuBars.empty())
        DiscardMenuBar(r.menuBars.begin()->first);
    r.panels.clear();
    r.view.reset();
    r = Runtime{};
}

namespace {
// Flushes due text, runs the test hook, then timers (headless) or the window system's events.
void pump(bool drainPosted) {
    auto& r = rt();
    view().flush_text(false);
    if (r.processHook && !r.inHook) {
        r.inHook = true;
        auto hook = r.processHook; // the hook may replace itself
        hook();
        rt().inHook = false;
    }
    if (r.backend == UiBackend::Qt) {
        view().process_events(false);
    } else {
        tick_timers();
    }
    if (!drainPosted) return;
    // Actions posted before this call; one posted from inside waits for the next, and once the
    // innermost loop has been told to end the rest wait for whoever runs next.
    for (std::size_t n = r.posted.size(); n > 0; --n) {
        if (!r.loops.empty() && r.loops.back().quit) break;
        if (!run_one_posted()) break;
    }
}
} // namespace

int RunUserInterface() {
    auto& r = rt();
    if (!r.initialized) return fail(UIE_NotInitialized, "the user interface run-time is not started");
    r.loops.push_back({});
    const std::size_t depth = r.loops.size();
    int code = -1;
    if (r.backend == UiBackend::Qt) {
        view().run_loop();
        code = r.loops[depth - 1].code;
    } else {
        for (;;) {
            pump(false);
            if (r.loops[depth - 1].quit || !run_one_posted()) break;
            if (r.loops[depth - 1].quit) break;
        }
        if (r.loops[depth - 1].quit) code = r.loops[depth - 1].code;
    }
    r.loops.resize(depth - 1);
    return code;
}

int QuitUserInterface(int code) {
    auto& r = rt();
    if (r.loops.empty()) return ok(); // no loop to end
    auto& frame = r.loops.back();
    if (frame.quit) return ok();
    frame.quit = true;
    frame.code = code;
    view().quit_loop();
    return ok();
}

int ProcessSystemEvents() {
    if (!rt().initialized) return ok();
    pump(true);
    return ok();
}

int ProcessDrawEvents() {
    if (!rt().initialized) return ok();
    view().flush_text(false);
    view().process_events(true);
    return ok();
}
