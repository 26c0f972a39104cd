// Text boxes and the console in Qt. Appending one line at a time to a shown QPlainTextEdit costs
// about 100 us; a scan writes tens of thousands of lines. So text is collected and written in
// one insertion once about 50 ms have passed since the last write (checked on every append and
// by ProcessSystemEvents), when the loop goes idle, and always before a popup opens. The model
// is always up to date; only the window lags, by at most the interval.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "../markup.h"
#include "qt_view.h"
#include "qt_widgets.h"

namespace qvui {

namespace {
constexpr qint64 kFlushIntervalMs = 50;

void insert_marked_up(QTextCursor& cur, const std::string& text) {
    const QTextCharFormat plain;
    for (const auto& seg : parse_markup(text)) {
        QTextCharFormat f = plain;
        if (seg.fg >= 0) f.setForeground(rgb(seg.fg));
        if (seg.bg >= 0) f.setBackground(rgb(seg.bg));
        const QString piece = QString::fromStdString(seg.text);
        cur.insertText(seg.tab >= 0 ? "\t" + piece : piece, f);
    }
}
// Keeps the block limit ourselves, ahead of the insertion. QTextDocument's own trimming walks
// the cursor block by block over the lines it drops, laying out each one, which made every line
// cost ten times more once the window was full. Lines that would be dropped at once are never
// inserted.
void trim_before_insert(QPlainTextEdit& e, std::string& pending) {
    const int limit = e.maximumBlockCount();
    if (limit <= 0) return;
    QTextDocument* doc = e.document();
    const auto newLines = static_cast<long>(std::count(pending.begin(), pending.end(), '\n'));
    if (newLines >= limit) {
        // Only the last limit-1 line ends (and what follows them) survive.
        std::size_t pos = pending.size();
        for (long seen = 0; seen < limit; ++seen)
            pos = pending.rfind('\n', pos - 1);
        pending.erase(0, pos + 1);
        doc->clear();
        return;
    }
    const long excess = doc->blockCount() + newLines - limit;
    if (excess <= 0) return;
    QTextCursor cut(doc);
    cut.setPosition(0);
    cut.setPosition(doc->findBlockByNumber(static_cast<int>(excess)).position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

} // namespace

void QtView::write_out(TextOut& out) {
    if (out.pending.empty() || !out.edit) {
        out.pending.clear();
        return;
    }
    QPlainTextEdit* e = out.edit;
    QScrollBar* bar = e->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum() - 1; // the operator has not scrolled back
    trim_before_insert(*e, out.pending);
    QTextCursor cur(e->document());
    cur.movePosition(QTextCursor::End);
    if (out.escapes)
        insert_marked_up(cur, out.pending);
    else
        cur.insertText(QString::fromUtf8(out.pending.data(), static_cast<qsizetype>(out.pending.size())));
    out.pending.clear();
    out.escapes = false;
    if (follow) bar->setValue(bar->maximum());
    if (out.isConsole && rt().console.bringToFront && consoleWindow_) {
        rt().console.visible = true;
        consoleWindow_->show();
        if (QGuiApplication::platformName() != "offscreen") consoleWindow_->raise();
    }
}

void QtView::flush_text(bool force) {
    if (!force && sinceFlush_.elapsed() < kFlushIntervalMs) return;
    sinceFlush_.restart();
    flushTimer_->stop();
    for (TextOut* out : outs_)
        write_out(*out);
}

void QtView::schedule_flush() {
    if (sinceFlush_.elapsed() >= kFlushIntervalMs)
        flush_text(true);
    else if (!flushTimer_->isActive())
        flushTimer_->start(); // so text appears even if nothing else happens
}

void QtView::text_appended(Panel& p, Control& c, std::string_view text) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end()) return;
    auto ct = it->second.controls.find(c.id);
    if (ct == it->second.controls.end() || !ct->second.text) return;
    TextOut& out = *ct->second.text;
    out.pending.append(text);
    if (text.find('\033') != std::string_view::npos) {
        out.escapes = true;
        out.pending += "\033fgdefault\033bgdefault"; // colours end with the text that set them
    }
    schedule_flush();
}

void QtView::text_reset(Panel& p, Control& c) {
    auto it = panels_.find(p.handle);
    if (it == panels_.end()) return;
    auto ct = it->second.controls.find(c.id);
    if (ct == it->second.controls.end() || !ct->second.text || !ct->second.text->edit) return;
    ct->second.text->pending.clear();
    ct->second.text->escapes = false;
    ct->second.text->edit->setPlainText(QString::fromStdString(join_lines(c.lines)));
}

TextOut& QtView::console() {
    if (!console_) {
        auto* w =
            new ConsoleWindow([this](const QRect& r) { console_geometry(r); }, [this] { console_closed(); });
        consoleWindow_ = w;
        console_ = new TextOut{w->edit, {}, false, true};
        outs_.push_back(console_);
        const auto& con = rt().console;
        w->edit->setMaximumBlockCount(con.maxLines);
        w->edit->setPlainText(QString::fromStdString(join_lines(con.lines)));
        Sync sync(*this);
        w->setGeometry(con.left, con.top, con.width, con.height);
        w->setVisible(con.visible);
    }
    return *console_;
}

void QtView::console_appended(std::string_view text) {
    TextOut& out = console();
    out.pending.append(text);
    schedule_flush();
}

void QtView::console_reset() {
    TextOut& out = console();
    out.pending.clear();
    if (out.edit) out.edit->clear();
}

void QtView::console_changed() {
    console();
    const auto& con = rt().console;
    Sync sync(*this);
    console_->edit->setMaximumBlockCount(con.maxLines);
    consoleWindow_->setGeometry(con.left, con.top, con.width, con.height);
    consoleWindow_->setVisible(con.visible);
}

void QtView::console_geometry(const QRect& client) {
    if (syncing()) return;
    auto& con = rt().console;
    con.top = client.y();
    con.left = client.x();
    con.width = client.width();
    con.height = client.height();
}

void QtView::console_closed() {
    rt().console.visible = false;
}

} // namespace qvui
