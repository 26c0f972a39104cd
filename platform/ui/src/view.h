// What the core tells a view. The headless view is this class as it stands (no widgets); the Qt
// view mirrors the model into widgets and reports operator actions back to the core.
#pragma once

#include <string>
#include <string_view>

#include "model.h"

namespace qvui {

struct PopupRequest {
    std::string kind; // "message", "confirm", "generic", "prompt", "file"
    std::string title, text;
    std::string buttons[3];
    int defaultButton = 1, escapeButton = 0;
    int maxLength = 0;
    std::string directory, fileSpec, pattern;
    int buttonKind = VAL_SELECT_BUTTON;
};

struct PopupResult {
    int code = 0;
    std::string text;   // prompt response or chosen path
    std::string answer; // for the popup log
};

class View {
public:
    virtual ~View() = default;

    virtual void panel_created(Panel&) {}
    virtual void panel_discarded(Panel&) {}
    virtual void panel_changed(Panel&) {} // title, geometry, visibility, dimming
    virtual void panel_raised(Panel&) {}
    virtual void control_changed(Panel&, Control&) {} // value or attributes
    virtual void list_changed(Panel&, Control&) {}
    virtual void text_appended(Panel&, Control&, std::string_view) {}
    virtual void text_reset(Panel&, Control&) {}
    virtual void focus_control(Panel&, Control&) {}
    virtual void menubar_changed(MenuBar&) {}
    virtual void menubar_discarded(MenuBar&) {}
    virtual void console_appended(std::string_view) {}
    virtual void console_reset() {}
    virtual void console_changed() {} // options, geometry, visibility
    virtual void grid_changed() {}    // picture or visibility of the colour grid window
    virtual int save_grid_image(const std::string&) {
        return fail(UIE_NotInitialized, "no grid image without a window system (headless run-time)");
    }

    // Writes buffered text out: always (before a popup), or only when the interval is over.
    virtual void flush_text(bool /*force*/) {}
    virtual void process_events(bool /*drawOnly*/) {}
    // Runs the innermost loop until QuitUserInterface; the headless core runs its own.
    virtual void run_loop() {}
    virtual void quit_loop() {}
    // An operator action was posted: deliver it soon (the Qt loop would otherwise sleep).
    virtual void wake() {}
    virtual bool has_popups() const { return false; }
    virtual PopupResult show_popup(const PopupRequest&) { return {}; }
    virtual void beep() {}
    virtual int open_document(const std::string& path);
    virtual void set_identity(const std::string& /*desktopFileName*/, const std::string& /*iconFile*/) {}
    virtual int save_panel_image(Panel&, const std::string&) {
        return fail(UIE_NotInitialized, "no panel image without a window system (headless run-time)");
    }
};

} // namespace qvui
