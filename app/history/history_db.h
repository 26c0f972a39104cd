// One small interface over the two databases the history lives in: a station's SQLite file and a
// test floor's PostgreSQL server. The history's SQL is written once, with '?' placeholders and
// types both understand; each backend carries only what differs (placeholders, bulk insert, the
// write lock and the schema lock).
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct HistoryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A parameter or a result cell.
struct DbValue {
    std::variant<std::monostate, long long, double, std::string> v;
    DbValue() = default;
    DbValue(std::nullptr_t) {}
    DbValue(int i) : v(static_cast<long long>(i)) {}
    DbValue(long long i) : v(i) {}
    DbValue(double d) : v(d) {}
    // Text is kept as well-formed UTF-8 without NUL (what a PostgreSQL server takes): a test list
    // or a module may hold any bytes, and no run may be refused for them in one database and kept
    // in the other.
    DbValue(std::string s);
    DbValue(const char* s) : DbValue(std::string(s)) {}
    bool is_null() const { return std::holds_alternative<std::monostate>(v); }
    double as_double() const;
    long long as_int() const;
    std::string as_text() const;
};
using DbRow = std::vector<DbValue>;
using DbRows = std::vector<DbRow>;

class HistoryDb {
public:
    virtual ~HistoryDb() = default;
    virtual std::string kind() const = 0; // "sqlite" or "postgresql"
    // Runs one statement; the number of rows it changed.
    virtual long long exec(std::string_view sql, const std::vector<DbValue>& params = {}) = 0;
    virtual DbRows query(std::string_view sql, const std::vector<DbValue>& params = {}) = 0;
    // Many rows into one table inside the open transaction, the fastest way the backend has.
    virtual void insert_rows(std::string_view table, const std::vector<std::string_view>& columns,
                             const DbRows& rows) = 0;
    // A transaction that will write: SQLite takes its write lock at once, so two writers wait for
    // each other instead of failing when one upgrades a read lock.
    virtual void begin_write() = 0;
    // Serialises schema creation and migration between processes, inside the open transaction.
    virtual void lock_schema() = 0;
    void commit() { exec("COMMIT"); }
    void rollback() noexcept;
};

// A transaction that rolls back unless committed.
class DbTransaction {
public:
    explicit DbTransaction(HistoryDb& db) : db_(db) { db_.begin_write(); }
    ~DbTransaction() {
        if (!done_) db_.rollback();
    }
    void commit() {
        db_.commit();
        done_ = true;
    }
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

private:
    HistoryDb& db_;
    bool done_ = false;
};

std::unique_ptr<HistoryDb> open_sqlite_db(const std::string& path);
// conninfo: a postgresql:// URI or a key=value connection string.
std::unique_ptr<HistoryDb> open_postgresql_db(const std::string& conninfo);
