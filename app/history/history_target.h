// Where the history goes: --history, else QVRLX_HISTORY, else the Options menu's field, else the
// station's own SQLite file. A run the database cannot take waits in the local spool.
#pragma once

#include <memory>
#include <string>

class HistoryDb;

struct HistoryTarget {
    enum Kind { Off, Sqlite, Postgresql } kind = Off;
    std::string where; // the SQLite path or the PostgreSQL connection URI
    std::string shown; // the target as the operator may see it (no password)
};

// "off", "sqlite:PATH", "postgresql://..." / "postgres://...", or "" for the station default.
// False with *error for anything else.
bool parse_history_target(const std::string& text, HistoryTarget* target, std::string* error);

// --history's value when given, else QVRLX_HISTORY, else the saved setting, else the default.
std::string chosen_history_text(const std::string& option, const std::string& setting);

// $XDG_DATA_HOME/qv-rlx/ (by default ~/.local/share/qv-rlx/), with a trailing '/'.
std::string history_data_directory();
std::string default_history_path(); // history.sqlite there
std::string spool_path();           // spool.sqlite there

// Opens the database and brings its schema up to date. Throws HistoryError.
std::unique_ptr<HistoryDb> open_history(const HistoryTarget& target);
