// The history's one schema, for SQLite and PostgreSQL alike, with every migration in one table.
#pragma once

class HistoryDb;

// The schema version this program writes.
int history_schema_version();

// Creates the schema or brings it up to this program's version, in one transaction that other
// processes wait for. Throws HistoryError for a database of a newer schema: this program does
// not know what that schema expects, so it writes nothing there.
void prepare_history_schema(HistoryDb& db);

// The version stored in the database; 0 for an empty database.
int stored_schema_version(HistoryDb& db);
