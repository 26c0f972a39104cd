// Control values and attributes. Values set by the program never raise events; only operator
// actions (views, ui_headless) do.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model.h"
#include "view.h"

using namespace qvui;

namespace {

// Ring and ListBox count as numeric here, but get_number reports their selected item index rather
// than their value.
bool is_numeric_kind(CtrlKind k) {
    switch (k) {
    case CtrlKind::Numeric:
    case CtrlKind::NumericDisplay:
    case CtrlKind::CheckBox:
    case CtrlKind::Toggle:
    case CtrlKind::Led:
    case CtrlKind::Ring:
    case CtrlKind::ListBox:
        return true;
    default:
        return false;
    }
}

std::string format_number(const Control& c, double v) {
    char buf[64];
    // Precision is clamped to 0..15 digits: precision 2 turns 3.14159 into "3.14", and a negative
    // precision gives no decimals.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(c.precision, 0, 15), v);
    return buf;
}

void append_text(Panel& p, Control& c, std::string_view text) {
    // Text boxes grow by appending rather than replacing, up to kTextBoxMaxLines.
    append_lines(c.lines, text, kTextBoxMaxLines);
    if (auto& sink = rt().textBoxSink) sink(p.handle, c.id, text);
    view().text_appended(p, c, text);
}

int set_number(int panel, int control, double v) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    // A text box gets the formatted number appended and returns here; append_text has already told
    // the view, so control_changed is not called.
    if (c->kind == CtrlKind::TextBox) {
        append_text(*p, *c, format_number(*c, v));
        return ok();
    }
    if (c->kind == CtrlKind::String || c->kind == CtrlKind::TextMessage) {
        store_string(*c, format_number(*c, v), false);
    } else if (is_numeric_kind(c->kind)) {
        // A non-zero result from store_numeric is an error code; it is raised again with the
        // control's description ahead of the last error text.
        if (int e = store_numeric(*c, v)) return fail(e, describe(*p, *c) + ": " + GetUILastErrorText());
    } else {
        return fail(UIE_BadValue, describe(*p, *c) + ": holds no value");
    }
    view().control_changed(*p, *c);
    return ok();
}

int get_number(int panel, int control, double* out) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (!out) return fail(UIE_BadValue, "null pointer");
    // This test must come before the generic numeric branch, since both kinds also pass
    // is_numeric_kind.
    if (c->kind == CtrlKind::Ring || c->kind == CtrlKind::ListBox) {
        *out = c->index;
    } else if (is_numeric_kind(c->kind)) {
        *out = c->value;
    } else if (c->kind == CtrlKind::String || c->kind == CtrlKind::TextMessage) {
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(c->text.c_str(), &end);
        // Fails only if no characters were parsed or the value is out of range; trailing text is
        // ignored, so "12abc" reads as 12.
        if (end == c->text.c_str() || errno == ERANGE)
            return fail(UIE_BadValue, describe(*p, *c) + ": text is not a number");
        *out = v;
    } else {
        return fail(UIE_BadValue, describe(*p, *c) + ": holds no number");
    }
    return ok();
}

} // namespace

int SetCtrlVal(int panel, int control, int value) {
    // The int is widened to double and takes the same path as the double overload.
    return set_number(panel, control, value);
}
int SetCtrlVal(int panel, int control, double value) {
    return set_number(panel, control, value);
}
int SetCtrlVal(int panel, int control, const std::string& value) {
    return SetCtrlVal(panel, control, value.c_str());
}

int SetCtrlVal(int panel, int control, const char* value) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    // A null string is handled as empty text.
    const std::string text = value ? value : "";
    switch (c->kind) {
    case CtrlKind::TextBox:
        append_text(*p, *c, text);
        return ok();
    case CtrlKind::String:
    case CtrlKind::TextMessage:
        store_string(*c, text, false);
        break;
    case CtrlKind::Ring:
    case CtrlKind::ListBox: {
        // Picks the first item whose label matches exactly, so with duplicate labels the earliest
        // wins; if none matches, the index is left as it was.
        int found = -1;
        for (std::size_t i = 0; i < c->items.size() && found < 0; ++i)
            if (c->items[i].label == text) found = static_cast<int>(i);
        if (found < 0) return fail(UIE_BadValue, describe(*p, *c) + ": no item \"" + text + "\"");
        c->index = found;
        break;
    }
    default: {
        // The remaining numeric kinds take text as a number parsed by strtod, with trailing
        // characters ignored as in get_number.
        if (!is_numeric_kind(c->kind)) return fail(UIE_BadValue, describe(*p, *c) + ": holds no value");
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str())
            return fail(UIE_BadValue, describe(*p, *c) + ": \"" + text + "\" is not a number");
        if (int e = store_numeric(*c, v)) return e;
    }
    }
    view().control_changed(*p, *c);
    return ok();
}

int GetCtrlVal(int panel, int control, double* value) {
    return get_number(panel, control, value);
}

int GetCtrlVal(int panel, int control, int* value) {
    double v = 0;
    if (int e = get_number(panel, control, &v)) return e;
    // Lookup and conversion errors are reported before a null output pointer is.
    if (!value) return fail(UIE_BadValue, "null pointer");
    *value = static_cast<int>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
    return ok();
}

int GetCtrlVal(int panel, int control, short* value) {
    double v = 0;
    if (int e = get_number(panel, control, &v)) return e;
    if (!value) return fail(UIE_BadValue, "null pointer");
    *value = static_cast<short>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    return ok();
}

int GetCtrlVal(int panel, int control, std::string* value) {
    Control* c = find_control(panel, control);
    if (!c) return last_code();
    if (!value) return fail(UIE_BadValue, "null pointer");
    switch (c->kind) {
    case CtrlKind::String:
    case CtrlKind::TextMessage:
        *value = c->text;
        break;
    case CtrlKind::TextBox:
        *value = join_lines(c->lines);
        break;
    case CtrlKind::Ring:
    case CtrlKind::ListBox:
        *value =
            c->index >= 0 && c->index < static_cast<int>(c->items.size()) ? c->items[c->index].label : "";
        break;
    default:
        *value = is_numeric_kind(c->kind) ? format_number(*c, c->value) : "";
    }
    return ok();
}

int GetCtrlVal(int panel, int control, char* value, std::size_t size) {
    std::string text;
    if (int e = GetCtrlVal(panel, control, &text)) return e;
    if (!value || size == 0) return fail(UIE_BadValue, "no buffer");
    // Copies at most size - 1 bytes and always terminates: with size 4, "hello" becomes "hel".
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
    return ok();
}

// ---- attributes ----------------------------------------------------------------------------

namespace {

// Returning a field pointer lets the Set and Get attribute calls share one mapping; null sends
// callers on to flag_attr.
int* int_attr(Control& c, int attr) {
    switch (attr) {
    case ATTR_ON_COLOR:
        return &c.onColor;
    case ATTR_OFF_COLOR:
        return &c.offColor;
    case ATTR_TEXT_COLOR:
        return &c.textColor;
    case ATTR_TEXT_BGCOLOR:
        return &c.bgColor;
    case ATTR_FRAME_COLOR:
        return &c.frameColor;
    case ATTR_TOP:
        return &c.top;
    case ATTR_LEFT:
        return &c.left;
    case ATTR_WIDTH:
        return &c.width;
    case ATTR_HEIGHT:
        return &c.height;
    case ATTR_MAX_ENTRY_LENGTH:
        return &c.maxLength;
    default:
        return nullptr;
    }
}

bool* flag_attr(Control& c, int attr) {
    switch (attr) {
    case ATTR_DIMMED:
        return &c.dimmed;
    case ATTR_VISIBLE:
        return &c.visible;
    // Control mode is kept as the indicator flag.
    case ATTR_CTRL_MODE:
        return &c.indicator;
    case ATTR_ENABLED:
        return &c.enabled;
    default:
        return nullptr;
    }
}

int bad_attr(const Panel& p, const Control& c, int attr) {
    return fail(UIE_BadAttribute, describe(p, c) + ": attribute " + std::to_string(attr));
}

} // namespace

int SetCtrlAttribute(int panel, int control, int attr, int value) {
    // Interval is kept as a double, so the int form goes to the double overload.
    if (attr == ATTR_INTERVAL) return SetCtrlAttribute(panel, control, attr, static_cast<double>(value));
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (int* field = int_attr(*c, attr)) {
        // Only sizes and the entry length must be non-negative; colours and positions take any
        // value.
        if ((attr == ATTR_WIDTH || attr == ATTR_HEIGHT || attr == ATTR_MAX_ENTRY_LENGTH) && value < 0)
            return fail(UIE_BadValue, describe(*p, *c) + ": negative value");
        *field = value;
    } else if (bool* flag = flag_attr(*c, attr)) {
        *flag = value != 0;
        if (attr == ATTR_ENABLED) c->nextTick = -1; // re-armed from now
    } else {
        return bad_attr(*p, *c, attr);
    }
    view().control_changed(*p, *c);
    return ok();
}

int SetCtrlAttribute(int panel, int control, int attr, double value) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (attr != ATTR_INTERVAL)
        return SetCtrlAttribute(panel, control, attr, static_cast<int>(std::lround(value)));
    // Written as a negated comparison so that NaN is rejected along with zero and negatives.
    if (!(value > 0)) return fail(UIE_BadValue, describe(*p, *c) + ": interval must be positive");
    c->interval = value;
    c->nextTick = -1;
    view().control_changed(*p, *c);
    return ok();
}

int SetCtrlAttribute(int panel, int control, int attr, const char* value) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (attr != ATTR_LABEL_TEXT) return bad_attr(*p, *c, attr);
    c->label = value ? value : "";
    view().control_changed(*p, *c);
    return ok();
}

int GetCtrlAttribute(int panel, int control, int attr, int* value) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (!value) return fail(UIE_BadValue, "null pointer");
    if (int* field = int_attr(*c, attr))
        *value = *field;
    else if (bool* flag = flag_attr(*c, attr))
        *value = *flag ? 1 : 0;
    else if (attr == ATTR_INTERVAL)
        *value = static_cast<int>(std::lround(c->interval));
    else
        return bad_attr(*p, *c, attr);
    return ok();
}

int GetCtrlAttribute(int panel, int control, int attr, double* value) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (!value) return fail(UIE_BadValue, "null pointer");
    if (attr == ATTR_INTERVAL) {
        *value = c->interval;
        return ok();
    }
    int v = 0;
    // Every attribute except the interval goes through the int overload, so its errors and
    // rounding apply here too.
    if (int e = GetCtrlAttribute(panel, control, attr, &v)) return e;
    *value = v;
    return ok();
}

// Only the label, constant name and callback name have string forms; any other attribute is
// rejected.
int GetCtrlAttribute(int panel, int control, int attr, std::string* value) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    if (!value) return fail(UIE_BadValue, "null pointer");
    switch (attr) {
    case ATTR_LABEL_TEXT:
        *value = c->label;
        break;
    case ATTR_CONSTANT_NAME:
        *value = c->constant;
        break;
    case ATTR_CALLBACK_NAME:
        *value = c->callbackName;
        break;
    default:
        return bad_attr(*p, *c, attr);
    }
    return ok();
}

// ---- focus ---------------------------------------------------------------------------------

int SetActiveCtrl(int panel, int control) {
    Panel* p = nullptr;
    Control* c = find_control(panel, control, &p);
    if (!c) return last_code();
    const int previous = p->activeCtrl;
    // Re-selecting the active control fires no focus events.
    if (previous == control) return ok();
    // The new control is recorded before the events fire, so handlers for both events already see
    // it as active.
    p->activeCtrl = control;
    view().focus_control(*p, *c);
    // A previous value of 0 means nothing had focus, so there is no lost-focus event.
    if (previous) fire_ctrl(panel, previous, EVENT_LOST_FOCUS);
    fire_ctrl(panel, control, EVENT_GOT_FOCUS);
    return ok();
}

int GetActiveCtrl(int panel) {
    Panel* p = find_panel(panel);
    // An unknown panel returns the error code through the same value that otherwise carries the
    // active control.
    return p ? p->activeCtrl : UIE_BadPanelHandle;
}
