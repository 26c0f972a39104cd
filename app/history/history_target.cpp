#include "history/history_target.h"

#include <cstdlib>

#include <fmt/format.h>

#include "history/history_db.h"
#include "history/history_schema.h"

namespace {

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// postgresql://user:secret@host/db -> postgresql://user:***@host/db
std::string without_password(const std::string& uri) {
    const auto scheme = uri.find("://");
    const auto at = uri.find('@');
    if (scheme == std::string::npos || at == std::string::npos) return uri;
    const auto colon = uri.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return uri;
    return uri.substr(0, colon + 1) + "***" + uri.substr(at);
}

} // namespace

bool parse_history_target(const std::string& text, HistoryTarget* target, std::string* error) {
    HistoryTarget t;
    if (text == "off") {
        t.kind = HistoryTarget::Off;
        t.shown = "off";
    } else if (text.empty()) {
        t.kind = HistoryTarget::Sqlite;
        t.where = default_history_path();
    } else if (starts_with(text, "sqlite:")) {
        t.kind = HistoryTarget::Sqlite;
        t.where = text.substr(7);
        if (t.where.empty()) {
            *error = "sqlite: needs the path of the history file (sqlite:PATH)";
            return false;
        }
    } else if (starts_with(text, "postgresql://") || starts_with(text, "postgres://")) {
        t.kind = HistoryTarget::Postgresql;
        t.where = text;
    } else {
        *error = fmt::format("the history \"{}\" is not off, sqlite:PATH or a postgresql:// URL", text);
        return false;
    }
    if (t.shown.empty())
        t.shown = t.kind == HistoryTarget::Sqlite ? "sqlite:" + t.where : without_password(t.where);
    *target = std::move(t);
    return true;
}

std::string chosen_history_text(const std::string& option, const std::string& setting) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("QVRLX_HISTORY"); env && *env) return env;
    return setting;
}

std::string history_data_directory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/qv-rlx/";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/qv-rlx/";
}

std::string default_history_path() {
    return history_data_directory() + "history.sqlite";
}

std::string spool_path() {
    return history_data_directory() + "spool.sqlite";
}

std::unique_ptr<HistoryDb> open_history(const HistoryTarget& target) {
    std::unique_ptr<HistoryDb> db;
    switch (target.kind) {
    case HistoryTarget::Sqlite:
        db = open_sqlite_db(target.where);
        break;
    case HistoryTarget::Postgresql:
        db = open_postgresql_db(target.where);
        break;
    case HistoryTarget::Off:
        throw HistoryError("the history is off");
    }
    prepare_history_schema(*db);
    return db;
}
