// Popups. The Qt view shows dialogs; without one, a popup is answered from the queue of
// scripted answers, then by the first rule whose text occurs in the title, else by its safe
// default (recorded as unanswered). Every popup is logged. Buffered text is always written out
// before a popup opens, so the operator never sees a popup ahead of its line.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model.h"
#include "view.h"

using namespace qvui;
using ui_headless::PopupRecord;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s;
}

// Button label as the operator reads it: without the "__" shortcut markers.
std::string plain_label(const std::string& label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label.compare(i, 2, "__") == 0) {
            ++i;
            continue;
        }
        out += label[i];
    }
    return out;
}

bool starts_with_text(const std::string& answer, std::string* value) {
    if (answer.size() < 5 || lower(answer.substr(0, 5)) != "text:") return false;
    *value = answer.substr(5);
    return true;
}

// Applies a scripted answer; false when it does not fit this kind of popup.
bool apply_answer(const PopupRequest& req, const std::string& answer, PopupResult& res) {
    const std::string a = lower(answer);
    std::string value;
    if (req.kind == "message") {
        res = {0, "", answer};
        return true;
    }
    if (req.kind == "confirm") {
        if (a != "yes" && a != "no") return false;
        res = {a == "yes" ? 1 : 0, "", a};
        return true;
    }
    if (req.kind == "generic") {
        for (int i = 0; i < 3; ++i) {
            const std::string label = plain_label(req.buttons[i]);
            if (!label.empty() && (lower(label) == a || a == std::to_string(i + 1))) {
                res = {i + 1, "", label};
                return true;
            }
        }
        return false;
    }
    if (req.kind == "prompt") {
        if (starts_with_text(answer, &value)) {
            res = {0, value, value};
            if (req.maxLength > 0 && res.text.size() > static_cast<std::size_t>(req.maxLength))
                res.text.resize(static_cast<std::size_t>(req.maxLength));
            return true;
        }
        if (a == "ok") {
            res = {0, "", "ok"};
            return true;
        }
        if (a == "cancel") {
            res = {VAL_USER_CANCEL, "", "cancel"};
            return true;
        }
        return false;
    }
    if (req.kind == "file") {
        if (starts_with_text(answer, &value) && !value.empty()) {
            std::error_code ec;
            const bool exists = std::filesystem::exists(value, ec);
            res = {exists ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED, value, value};
            return true;
        }
        if (a == "cancel") {
            res = {VAL_NO_FILE_SELECTED, "", "cancel"};
            return true;
        }
    }
    return false;
}

// What happens when nobody answers: the choice that changes least.
PopupResult default_result(const PopupRequest& req) {
    if (req.kind == "confirm") return {0, "", "no"};
    if (req.kind == "prompt") return {VAL_USER_CANCEL, "", "cancel"};
    if (req.kind == "file") return {VAL_NO_FILE_SELECTED, "", "cancel"};
    if (req.kind == "generic") {
        int b = req.defaultButton;
        if (b < 1 || b > 3 || req.buttons[b - 1].empty()) {
            b = 1;
            while (b < 3 && req.buttons[b - 1].empty())
                ++b;
        }
        return {b, "", plain_label(req.buttons[b - 1])};
    }
    return {0, "", "ok"};
}

PopupResult show(const PopupRequest& req) {
    auto& r = rt();
    view().flush_text(true);
    PopupRecord rec{req.kind, req.title, req.text, "", false};
    PopupResult res;
    if (view().has_popups()) {
        res = view().show_popup(req);
        rec.answered = true;
    } else {
        auto& ps = r.popups;
        if (!ps.queue.empty()) {
            const std::string answer = ps.queue.front();
            ps.queue.pop_front();
            rec.answered = apply_answer(req, answer, res);
        } else {
            for (const auto& rule : ps.rules) {
                const std::string& titleContains = rule.first;
                if (req.title.find(titleContains) == std::string::npos) continue;
                // The n-th popup of this title takes the n-th rule given for it.
                std::vector<const std::string*> sequence;
                for (const auto& [title, answer] : ps.rules)
                    if (title == titleContains) sequence.push_back(&answer);
                std::size_t& used = ps.ruleUses[titleContains];
                const std::string& answer = *sequence[std::min(used, sequence.size() - 1)];
                ++used;
                rec.answered = apply_answer(req, answer, res);
                break;
            }
        }
        if (!rec.answered) res = default_result(req);
    }
    rec.answer = res.answer;
    auto& ps = rt().popups;
    ps.log.push_back(rec);
    if (!rec.answered && ps.policy == ui_headless::Unanswered::Fail) ps.unanswered.push_back(rec);
    if (ps.observer) ps.observer(rec);
    return res;
}

std::string str(const char* s) {
    return s ? s : "";
}

} // namespace

namespace qvui {
void reset_popups() {
    rt().popups = PopupState{};
}
} // namespace qvui

int MessagePopup(const char* title, const char* message) {
    PopupRequest req;
    req.kind = "message";
    req.title = str(title);
    req.text = str(message);
    show(req);
    return 0;
}

int ConfirmPopup(const char* title, const char* message) {
    PopupRequest req;
    req.kind = "confirm";
    req.title = str(title);
    req.text = str(message);
    return show(req).code;
}

int GenericMessagePopup(const char* title, const char* message, const char* button1, const char* button2,
                        const char* button3, int defaultButton, int escapeButton) {
    PopupRequest req;
    req.kind = "generic";
    req.title = str(title);
    req.text = str(message);
    req.buttons[0] = str(button1);
    req.buttons[1] = str(button2);
    req.buttons[2] = str(button3);
    req.defaultButton = defaultButton;
    req.escapeButton = escapeButton;
    return show(req).code;
}

int PromptPopup(const char* title, const char* message, std::string* response, int maxLength) {
    PopupRequest req;
    req.kind = "prompt";
    req.title = str(title);
    req.text = str(message);
    req.maxLength = maxLength;
    PopupResult res = show(req);
    if (res.code == 0 && response) *response = res.text;
    return res.code;
}

int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* pattern,
                    const char* title, int buttonKind, std::string* path) {
    PopupRequest req;
    req.kind = "file";
    req.title = str(title);
    req.directory = str(defaultDirectory);
    req.fileSpec = str(defaultFileSpec);
    req.pattern = str(pattern);
    req.buttonKind = buttonKind;
    req.text = req.pattern;
    PopupResult res = show(req);
    if (path) *path = res.code == VAL_NO_FILE_SELECTED ? std::string() : res.text;
    return res.code;
}

// ---- headless answers ------------------------------------------------------------------------

namespace ui_headless {

void AddPopupRule(const std::string& titleContains, const std::string& answer) {
    rt().popups.rules.emplace_back(titleContains, answer);
}
void QueuePopupAnswer(const std::string& answer) {
    rt().popups.queue.push_back(answer);
}
void ClearPopupRules() {
    rt().popups.rules.clear();
    rt().popups.ruleUses.clear();
    rt().popups.queue.clear();
}
void SetUnansweredPolicy(Unanswered policy) {
    rt().popups.policy = policy;
}
const std::vector<PopupRecord>& PopupLog() {
    return rt().popups.log;
}
void ClearPopupLog() {
    rt().popups.log.clear();
    rt().popups.unanswered.clear();
}
std::vector<PopupRecord> UnansweredPopups() {
    return rt().popups.unanswered;
}
void SetPopupObserver(std::function<void(const PopupRecord&)> fn) {
    rt().popups.observer = std::move(fn);
}

} // namespace ui_headless
