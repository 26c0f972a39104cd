// Popups as Qt dialogs, modal over the active panel.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "../markup.h"
#include "qt_view.h"

namespace qvui {

namespace {

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

PopupResult buttons_popup(QWidget* parent, const PopupRequest& req) {
    QMessageBox box(parent);
    box.setWindowTitle(qs(req.title));
    box.setText(qs(req.text));
    box.setIcon(req.kind == "message" ? QMessageBox::Information : QMessageBox::Question);
    std::string labels[3];
    int def = 1, esc = 0;
    if (req.kind == "message") {
        labels[0] = "OK";
        esc = 1;
    } else if (req.kind == "confirm") {
        labels[0] = "__Yes";
        labels[1] = "__No";
        esc = 2;
    } else {
        for (int i = 0; i < 3; ++i)
            labels[i] = req.buttons[i];
        def = req.defaultButton;
        esc = req.escapeButton;
    }
    QPushButton* buttons[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!labels[i].empty())
            buttons[i] = box.addButton(qs(qt_mnemonic(labels[i])), QMessageBox::AcceptRole);
    if (def >= 1 && def <= 3 && buttons[def - 1]) box.setDefaultButton(buttons[def - 1]);
    if (esc >= 1 && esc <= 3 && buttons[esc - 1]) box.setEscapeButton(buttons[esc - 1]);
    box.exec();
    int pressed = 0;
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && box.clickedButton() == buttons[i]) pressed = i + 1;
    if (pressed == 0) pressed = esc >= 1 && esc <= 3 && buttons[esc - 1] ? esc : def; // closed by the window
    std::string answer = labels[pressed - 1];
    std::erase(answer, '_');
    if (req.kind == "message") return {0, "", "ok"};
    if (req.kind == "confirm") return {pressed == 1 ? 1 : 0, "", pressed == 1 ? "yes" : "no"};
    return {pressed, "", answer};
}

PopupResult prompt_popup(QWidget* parent, const PopupRequest& req) {
    QDialog dlg(parent);
    dlg.setWindowTitle(qs(req.title));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(qs(req.text), &dlg));
    auto* edit = new QLineEdit(&dlg);
    if (req.maxLength > 0) edit->setMaxLength(req.maxLength);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return {VAL_USER_CANCEL, "", "cancel"};
    const std::string text = edit->text().toStdString();
    // Every button gets AcceptRole, so the pressed button is found by comparing clickedButton with
    // each one.
    return {0, text, text};
}

PopupResult file_popup(QWidget* parent, const PopupRequest& req) {
    QString dir = qs(req.directory);
    if (!req.fileSpec.empty() && req.fileSpec.find('*') == std::string::npos)
        dir = dir.isEmpty() ? qs(req.fileSpec) : dir + "/" + qs(req.fileSpec);
    const QString pattern = req.pattern.empty() ? QString("*") : qs(req.pattern);
    // A plain pattern ("*.log") or named choices ("HTML page (*.html);;JSON (*.json)").
    const QString filter =
        (pattern.contains('(') ? pattern : pattern + " (" + pattern + ")") + ";;All files (*)";
    const bool save = req.buttonKind == VAL_SAVE_BUTTON || req.buttonKind == VAL_OK_BUTTON;
    QString chosenFilter;
    QString path = save ? QFileDialog::getSaveFileName(parent, qs(req.title), dir, filter, &chosenFilter)
                        : QFileDialog::getOpenFileName(parent, qs(req.title), dir, filter, &chosenFilter);
    if (path.isEmpty()) return {VAL_NO_FILE_SELECTED, "", "cancel"};
    // A save gets the extension of the chosen choice when the operator left it off.
    const auto ext =
        QRegularExpression(R"(\*(\.\w+))").match(chosenFilter.isEmpty() ? pattern : chosenFilter);
    if (save && ext.hasMatch() && QFileInfo(path).suffix().isEmpty()) path += ext.captured(1);
    const std::string chosen = path.toStdString();
    return {QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED, chosen, chosen};
}

} // namespace

PopupResult QtView::show_popup(const PopupRequest& req) {
    QWidget* parent = popup_parent();
    if (req.kind == "prompt") return prompt_popup(parent, req);
    if (req.kind == "file") return file_popup(parent, req);
    return buttons_popup(parent, req);
}

} // namespace qvui
