// The station's history: one SQLite file in write-ahead-log mode, so the GUI and a batch run on
// the same station can write at once (one writes while the other waits for its lock).
#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <sqlite3.h>

#include "history/history_db.h"

namespace {

// A writer waits this long for another's transaction before giving up (the run then goes to
// the spool); a whole run is written in well under a second.
constexpr int kBusyTimeoutMs = 15000;

// Finalizes a statement on every way out of a method, including a throw from bind or step_all.
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

class SqliteDb final : public HistoryDb {
public:
    // Directory creation errors are ignored. A missing directory then shows up as the open failure
    // below.
    explicit SqliteDb(const std::string& path) : path_(path) {
        std::error_code ec;
        const auto dir = std::filesystem::path(path).parent_path();
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        // NOMUTEX leaves the connection without SQLite's own locking, so one SqliteDb must not be
        // used from two threads at once.
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite can return a handle even when opening fails. Its message is taken, then the
            // handle is closed before the throw so nothing leaks. A null handle means allocation
            // failed.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw HistoryError(fmt::format("cannot open the history file \"{}\": {}", path, why));
        }
        // Lets SQLite itself retry for up to 15 seconds when another connection holds the lock.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // With extended codes on, step_all masks with 0xff to get the primary code, such as
        // SQLITE_BUSY from a busy variant.
        sqlite3_extended_result_codes(db_, 1);
        query("PRAGMA journal_mode=WAL", {});
        exec("PRAGMA synchronous=NORMAL", {});
        // Foreign key enforcement is set per connection, so each open switches it on.
        exec("PRAGMA foreign_keys=ON", {});
    }
    ~SqliteDb() override { sqlite3_close_v2(db_); }

    std::string kind() const override { return "sqlite"; }

    // The count is sqlite3_changes64 after the statement finishes. An INSERT stopped by ON
    // CONFLICT DO NOTHING gives 0.
    long long exec(std::string_view sql, const std::vector<DbValue>& params) override {
        Stmt stmt = prepare(sql);
        bind(stmt.get(), params);
        step_all(stmt.get(), nullptr);
        return sqlite3_changes64(db_);
    }

    DbRows query(std::string_view sql, const std::vector<DbValue>& params) override {
        Stmt stmt = prepare(sql);
        bind(stmt.get(), params);
        DbRows rows;
        step_all(stmt.get(), &rows);
        return rows;
    }

    void insert_rows(std::string_view table, const std::vector<std::string_view>& columns,
                     const DbRows& rows) override {
        // One statement with one placeholder per column, for example "(?, ?, ?)" for three
        // columns. It is prepared once and reused for every row.
        std::string sql = fmt::format("INSERT INTO {} ({}) VALUES (", table, fmt::join(columns, ", "));
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
        Stmt stmt = prepare(sql);
        for (const auto& row : rows) {
            // A statement must be reset before it can be bound and stepped again. On the first row
            // the reset does nothing.
            sqlite3_reset(stmt.get());
            bind(stmt.get(), row);
            step_all(stmt.get(), nullptr);
        }
    }

    // IMMEDIATE takes the write lock at BEGIN, so the wait for another writer happens here under
    // the busy timeout rather than at the first write.
    void begin_write() override { exec("BEGIN IMMEDIATE", {}); }
    void lock_schema() override {} // BEGIN IMMEDIATE already holds the file's only write lock

private:
    Stmt prepare(std::string_view sql) {
        sqlite3_stmt* raw = nullptr;
        // The length is passed, so the text need not end in NUL. Only the first statement is
        // compiled and any tail is ignored, which is why migrations are split into single
        // statements.
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            fail("prepare");
        return Stmt(raw);
    }

    void bind(sqlite3_stmt* s, const std::vector<DbValue>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1.
            const int at = static_cast<int>(i + 1);
            const auto& v = params[i].v;
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<long long>(&v)) {
                rc = sqlite3_bind_int64(s, at, *n);
            } else if (const auto* d = std::get_if<double>(&v)) {
                rc = sqlite3_bind_double(s, at, *d);
            } else if (const auto* t = std::get_if<std::string>(&v)) {
                // SQLITE_TRANSIENT makes SQLite copy the text, so the DbValue need not outlive the
                // statement.
                rc = sqlite3_bind_text(s, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
            } else {
                // Any alternative that is not an integer, double or string is bound as NULL.
                rc = sqlite3_bind_null(s, at);
            }
            if (rc != SQLITE_OK) fail("bind");
        }
    }

    void step_all(sqlite3_stmt* s, DbRows* rows) {
        // One deadline covers all retries of this statement, on top of SQLite's own busy wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        bool stepped = false;
        for (;;) {
            const int rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) return;
            // SQLite does not call the busy handler everywhere (another process turning a new
            // file to write-ahead log, say). Outside a transaction a statement that has given
            // no row yet can simply be tried again.
            if ((rc & 0xff) == SQLITE_BUSY && !stepped && sqlite3_get_autocommit(db_) &&
                std::chrono::steady_clock::now() < deadline) {
                // A reset rewinds the statement but keeps its bindings, so the retry runs with the
                // same parameters.
                sqlite3_reset(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // Every other code, on a read as well as a write, throws with the connection's
            // message.
            if (rc != SQLITE_ROW) fail("write");
            stepped = true;
            // exec passes null rows: result rows are stepped past and dropped.
            if (!rows) continue;
            DbRow row;
            const int n = sqlite3_column_count(s);
            row.reserve(n);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<long long>(sqlite3_column_int64(s, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(s, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                // TEXT and BLOB both land here. column_text is called before column_bytes, so the
                // length covers the converted text, and embedded NULs are kept.
                default:
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                 sqlite3_column_bytes(s, c)));
                }
            }
            rows->push_back(std::move(row));
        }
    }

    // sqlite3_errmsg reports the connection's most recent error, so fail must be called right
    // after the call that failed.
    [[noreturn]] void fail(const char* what) {
        throw HistoryError(
            fmt::format("history file \"{}\": {} failed: {}", path_, what, sqlite3_errmsg(db_)));
    }

    std::string path_;
    sqlite3* db_ = nullptr;
};

} // namespace

std::unique_ptr<HistoryDb> open_sqlite_db(const std::string& path) {
    return std::make_unique<SqliteDb>(path);
}
