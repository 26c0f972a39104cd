// Panel state files: one JSON file per name, records by number, each record holding the panel
// geometry and the value of every control that carries one, by control number (with the
// constant name and kind, so a record from another layout restores only what still matches).
// Files are written to a temporary file in the same folder, synced and renamed over the old
// one: a crash leaves the old file or the new one, never half of one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model.h"
#include "panel_state_format.h"
#include "view.h"

using namespace qvui;
using nlohmann::json;

namespace {

// Written into each new file; loading does not check it.
constexpr const char* kFormat = "qv-rlx panel state";
// 16 MiB; a larger file counts as unreadable instead of being read into memory.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;
constexpr std::size_t kMaxText = 65536;

enum class Load { Ok, Missing, Unreadable };

// Missing also covers a failed existence check, since exists reports false on error. Too big,
// unopenable or unparseable files are Unreadable, with the reason in why.
Load load_file(const std::string& path, json* doc, std::string* why) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Load::Missing;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileSize) {
        *why = ec ? ec.message() : "file too large";
        return Load::Unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = std::strerror(errno);
        return Load::Unreadable;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    if (!qvui::parse_panel_state(buf.str(), doc, why)) return Load::Unreadable;
    return Load::Ok;
}

// Strings keep their text, rings their item index, and the other saved kinds their numeric value.
json control_record(const Control& c) {
    json j = {{"id", c.id}, {"constant", c.constant}, {"kind", kind_name(c.kind)}};
    if (c.kind == CtrlKind::String)
        j["text"] = c.text;
    else if (c.kind == CtrlKind::Ring)
        j["value"] = c.index;
    else
        j["value"] = c.value;
    return j;
}

// Applies one saved control; anything that does not fit this layout is skipped.
void restore_control(Panel& p, const json& j) {
    // The number is range-checked before narrowing, so 4294967297 is skipped instead of wrapping
    // to control 1.
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer()) return;
    const auto id = j["id"].get<long long>();
    if (id < INT32_MIN || id > INT32_MAX) return;
    Control* c = p.find(static_cast<int>(id));
    // A control that is gone, not a saved kind, or of another kind than the record names is left
    // untouched.
    if (!c || !is_saved_kind(c->kind)) return;
    if (!j.contains("kind") || !j["kind"].is_string() || j["kind"].get<std::string>() != kind_name(c->kind))
        return;
    if (c->kind == CtrlKind::String) {
        if (!j.contains("text") || !j["text"].is_string()) return;
        std::string text = j["text"].get<std::string>();
        if (text.size() > kMaxText) text.resize(kMaxText);
        // The program-side store skips the operator length limit, so only the kMaxText cut
        // applies.
        store_string(*c, std::move(text), false);
    } else {
        if (!j.contains("value") || !j["value"].is_number()) return;
        const double v = j["value"].get<double>();
        // Values store_numeric refuses, such as a ring index past the last item, skip the control
        // without a view update.
        if (!std::isfinite(v) || store_numeric(*c, v) != UIE_NoError) return;
    }
    view().control_changed(p, *c);
}

// Each field is restored on its own when it is an integer within range; a saved width of 0 keeps
// the current width. The view is told once, even if nothing changed.
void restore_geometry(Panel& p, const json& rec) {
    struct Field {
        const char* key;
        int* target;
        int lo, hi;
    };
    const Field fields[] = {{"top", &p.top, -100000, 100000},
                            {"left", &p.left, -100000, 100000},
                            {"width", &p.width, 1, 100000},
                            {"height", &p.height, 1, 100000}};
    for (const auto& f : fields) {
        if (!rec.contains(f.key) || !rec[f.key].is_number_integer()) continue;
        const auto v = rec[f.key].get<long long>();
        if (v >= f.lo && v <= f.hi) *f.target = static_cast<int>(v);
    }
    view().panel_changed(p);
}

int write_atomically(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file lives in the target's folder, so the final rename stays on one file
    // system; mkstemp replaces the six X characters.
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) return fail(UIE_FileError, "cannot write panel state " + path + ": " + std::strerror(errno));
    bool good = true;
    for (std::size_t done = 0; good && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; a write returning 0 counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        good = n > 0;
        if (good) done += static_cast<std::size_t>(n);
    }
    good = good && ::fsync(fd) == 0;
    // Saved before close, so a write or fsync failure is reported rather than what close leaves.
    const int err = errno;
    good = (::close(fd) == 0) && good;
    if (good && std::rename(tmpl.c_str(), path.c_str()) == 0) {
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dfd >= 0) {
            ::fsync(dfd); // the rename itself reaches the disk
            ::close(dfd);
        }
        return ok();
    }
    // When writing, syncing and closing all succeeded, the rename failed and errno holds its
    // reason; the temporary file is removed either way.
    const std::string why = std::strerror(good ? errno : err);
    ::unlink(tmpl.c_str());
    return fail(UIE_FileError, "cannot write panel state " + path + ": " + why);
}

} // namespace

int SavePanelState(int panel, const char* fileName, int record) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    if (!fileName || !*fileName) return fail(UIE_FileError, "no panel state file named");
    const std::string path = fileName;
    json doc;
    std::string why;
    // Existing records are read so other record numbers survive; an unreadable file is replaced by
    // a fresh document, losing its records.
    if (load_file(path, &doc, &why) == Load::Unreadable)
        std::fprintf(stderr, "panel state file %s unreadable (%s); writing it anew\n", path.c_str(),
                     why.c_str());
    if (!doc.is_object() || !doc.contains("records") || !doc["records"].is_object())
        doc = {{"format", kFormat}, {"version", 1}, {"records", json::object()}};

    json rec = {{"panel", p->constant},
                {"top", p->top},
                {"left", p->left},
                {"width", p->width},
                {"height", p->height}};
    json controls = json::array();
    for (const auto& c : p->controls)
        if (is_saved_kind(c.kind)) controls.push_back(control_record(c));
    rec["controls"] = std::move(controls);
    // Records are keyed by decimal text, so saving record 3 again replaces the old record 3.
    doc["records"][std::to_string(record)] = std::move(rec);
    return write_atomically(path, doc.dump(1) + "\n");
}

int RecallPanelState(int panel, const char* fileName, int record) {
    Panel* p = find_panel(panel);
    if (!p) return UIE_BadPanelHandle;
    const std::string path = fileName ? fileName : "";
    json doc;
    std::string why;
    switch (load_file(path, &doc, &why)) {
    case Load::Missing:
        return fail(UIE_FileError, "no panel state file " + path);
    case Load::Unreadable:
        std::fprintf(stderr, "panel state file %s unreadable (%s); defaults kept\n", path.c_str(),
                     why.c_str());
        return fail(UIE_FileError, "panel state file " + path + " unreadable: " + why);
    case Load::Ok:
        break;
    }
    const json& records = doc["records"];
    const std::string key = std::to_string(record);
    if (!records.contains(key) || !records[key].is_object())
        return fail(UIE_FileError, "panel state file " + path + " holds no record " + key);
    const json& rec = records[key];
    // Geometry goes first; each part skips what does not fit and the call still succeeds.
    restore_geometry(*p, rec);
    if (rec.contains("controls") && rec["controls"].is_array())
        for (const auto& j : rec["controls"])
            restore_control(*p, j);
    return ok();
}
