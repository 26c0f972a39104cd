// Menu bars in Qt. Actions are kept and updated in place rather than rebuilt, because a menu
// callback often changes the menu it was picked from (check marks, module items) while the
// action that called it is still on the stack.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <set>

#include "../markup.h"
#include "qt_view.h"

namespace qvui {

namespace {
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

void QtView::attach_menubar(MenuBar& mb) {
    QtMenuBar& qm = menubars_[mb.handle];
    if (qm.bar) return;
    auto it = panels_.find(mb.panel);
    if (it == panels_.end() || !it->second.window) return;
    PanelWindow* w = it->second.window;
    if (w->menuBar) w->menuBar->deleteLater();
    qm.bar = new QMenuBar(w);
    qm.bar->setNativeMenuBar(false);
    qm.panel = mb.panel;
    w->menuBar = qm.bar;
    qm.bar->show();
}

void QtView::menubar_changed(MenuBar& mb) {
    attach_menubar(mb);
    sync_menubar(mb);
    if (Panel* p = rt().panels.count(mb.panel) ? rt().panels[mb.panel].get() : nullptr) panel_changed(*p);
}

void QtView::sync_menubar(MenuBar& mb) {
    auto qit = menubars_.find(mb.handle);
    if (qit == menubars_.end() || !qit->second.bar) return;
    QtMenuBar& qm = qit->second;
    const int bar = mb.handle;
    std::set<int> live;
    for (const auto& m : mb.items) {
        live.insert(m.id);
        QPointer<QAction>& a = qm.actions[m.id];
        if (!a) {
            if (m.kind == MenuKind::Menu) {
                auto* menu = new QMenu(qm.bar);
                qm.menus[m.id] = menu;
                a = menu->menuAction();
            } else {
                a = new QAction(qm.bar);
                a->setSeparator(m.kind == MenuKind::Separator);
                const int id = m.id;
                QObject::connect(a, &QAction::triggered, [this, bar, id] {
                    fire_menu(bar, id);
                    // Qt flips a checkable action on its own; the model says what it shows.
                    auto again = rt().menuBars.find(bar);
                    if (again != rt().menuBars.end()) sync_menubar(*again->second);
                });
            }
        }
        a->setText(qs(qt_mnemonic(m.label)));
        a->setEnabled(!m.dimmed);
        a->setVisible(m.visible);
        if (m.kind == MenuKind::Item) {
            a->setCheckable(m.checked);
            a->setChecked(m.checked);
        }
    }
    for (auto it = qm.actions.begin(); it != qm.actions.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        if (auto mit = qm.menus.find(it->first); mit != qm.menus.end()) {
            if (mit->second) mit->second->deleteLater();
            qm.menus.erase(mit);
        } else if (it->second) {
            it->second->deleteLater();
        }
        it = qm.actions.erase(it);
    }
    // Put each container's actions in the model's order where they differ.
    auto order = [&](QWidget* container, int parent) {
        QList<QAction*> want;
        for (const auto& m : mb.items)
            if (m.parent == parent && qm.actions[m.id]) want.push_back(qm.actions[m.id]);
        if (container->actions() == want) return;
        for (QAction* a : container->actions())
            container->removeAction(a);
        container->addActions(want);
    };
    order(qm.bar, 0);
    for (auto& [id, menu] : qm.menus)
        if (menu) order(menu, id);
}

void QtView::menubar_discarded(MenuBar& mb) {
    auto it = menubars_.find(mb.handle);
    if (it == menubars_.end()) return;
    if (it->second.bar) {
        auto pit = panels_.find(it->second.panel);
        if (pit != panels_.end() && pit->second.window && pit->second.window->menuBar == it->second.bar)
            pit->second.window->menuBar = nullptr;
        it->second.bar->hide();
        it->second.bar->deleteLater();
    }
    menubars_.erase(it);
    auto pit = rt().panels.find(mb.panel);
    if (pit != rt().panels.end()) panel_changed(*pit->second);
}

} // namespace qvui
