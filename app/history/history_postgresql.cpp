// A test floor's history: one PostgreSQL database that every station writes to, through libpq.
#include <cstring>

#include <fmt/format.h>
#include <libpq-fe.h>

#include "history/history_db.h"

namespace {

// Any fixed number: the schema lock of this program among the database's advisory locks.
constexpr long long kSchemaLockKey = 0x51565258; // "QVRX"

// PGresult objects are released with PQclear. Result owns one, so a throw from fail after a
// statement still frees it.
struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

// '?' placeholders become $1, $2, ... outside quoted text.
std::string numbered_placeholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    // Each '?' outside quotes takes the next number, so "a = ? AND b = ?" becomes "a = $1 AND b =
    // $2", which matches the parameters by position as run passes them.
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        // A quote closes only on the same character that opened it, so an apostrophe inside
        // double-quoted text does not end the scan of that quote.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += fmt::format("${}", ++n);
            continue;
        }
        out += c;
    }
    return out;
}

// COPY's text format: backslash escapes for the characters that delimit fields and rows.
void append_copy_field(std::string& line, const DbValue& value) {
    // \N is the text format's NULL marker. A real backslash in text is doubled below, so text can
    // never read back as NULL.
    if (value.is_null()) {
        line += "\\N";
        return;
    }
    // Doubles go out in fmt's shortest round-trip form, which holds no character that needs
    // escaping.
    if (const auto* d = std::get_if<double>(&value.v)) {
        line += fmt::format("{}", *d);
        return;
    }
    // Tab separates the fields and newline ends the rows that insert_rows builds, so these, the
    // backslash itself and carriage return are the characters escaped.
    for (char c : value.as_text()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// HistoryDb over one libpq connection. exec and query go through run with text parameters,
// insert_rows streams rows with COPY, and every failure becomes a HistoryError through fail.
class PostgresDb final : public HistoryDb {
public:
    explicit PostgresDb(const std::string& conninfo) {
        // A floor server that does not answer must not hold up the station for long: the run
        // goes to the spool instead. The URI's own settings come later and win.
        const char* keys[] = {"connect_timeout", "application_name", "options",
                              "client_encoding", "dbname",           nullptr};
        const char* values[] = {"5",    "qv-rlx",         "-c statement_timeout=60000",
                                "UTF8", conninfo.c_str(), nullptr};
        // The final argument 1 lets the dbname value be a whole connection string or URI, which is
        // expanded in its place among the keys.
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // A null connection means libpq could not allocate one, so no message can be read from
            // it.
            const std::string why = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw HistoryError(fmt::format("cannot connect to the history database: {}", why));
        }
        // Notices below warning level are kept out of the client's message stream.
        run("SET client_min_messages = warning", {});
    }
    ~PostgresDb() override { PQfinish(conn_); }

    std::string kind() const override { return "postgresql"; }

    long long exec(std::string_view sql, const std::vector<DbValue>& params) override {
        Result r = run(sql, params);
        const char* n = PQcmdTuples(r.get());
        // PQcmdTuples gives the affected row count as text, or an empty string for a command such
        // as BEGIN, which counts as 0.
        return n && *n ? std::atoll(n) : 0;
    }

    DbRows query(std::string_view sql, const std::vector<DbValue>& params) override {
        Result r = run(sql, params);
        // Column types are read once. Each cell is then converted by its column's type: integers
        // to long long, float and numeric to double, any other type kept as its text. A NULL cell
        // becomes an empty DbValue.
        const int rows = PQntuples(r.get()), cols = PQnfields(r.get());
        std::vector<Oid> types(cols);
        for (int c = 0; c < cols; ++c)
            types[c] = PQftype(r.get(), c);
        DbRows out;
        out.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            DbRow row;
            row.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(r.get(), i, c)) {
                    row.emplace_back();
                    continue;
                }
                const char* text = PQgetvalue(r.get(), i, c);
                switch (types[c]) {
                case 20: // int8
                case 21: // int2
                case 23: // int4
                    row.emplace_back(std::atoll(text));
                    break;
                case 700:  // float4
                case 701:  // float8
                case 1700: // numeric
                    row.emplace_back(std::strtod(text, nullptr));
                    break;
                default:
                    row.emplace_back(std::string(text));
                }
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    void insert_rows(std::string_view table, const std::vector<std::string_view>& columns,
                     const DbRows& rows) override {
        // COPY in text format: one line per row, fields separated by tabs, with the columns in the
        // order given.
        Result r(
            PQexec(conn_, fmt::format("COPY {} ({}) FROM STDIN", table, fmt::join(columns, ", ")).c_str()));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) fail("copy");
        std::string chunk;
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (c) chunk += '\t';
                append_copy_field(chunk, row[c]);
            }
            chunk += '\n';
            // Rows are buffered and passed to libpq once the buffer grows past 64 KiB, so a large
            // insert neither sends each row alone nor holds all rows in one string.
            if (chunk.size() > (1u << 16)) send(chunk);
        }
        send(chunk);
        // PQputCopyEnd returns 1 once the end marker is queued. The server's verdict on the whole
        // COPY arrives only with the next result.
        if (PQputCopyEnd(conn_, nullptr) != 1) fail("copy");
        Result end(PQgetResult(conn_));
        const bool ok = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        // The remaining results are drained so the connection is idle for the next statement, even
        // after a failed COPY. ok is taken from end first, because that result carries the COPY's
        // status.
        while (PGresult* rest = PQgetResult(conn_))
            PQclear(rest);
        if (!ok) fail("copy", end.get());
    }

    void begin_write() override { exec("BEGIN", {}); }
    // The advisory lock lasts until the current transaction ends, so it holds across later
    // statements only after begin_write. query is used because the SELECT returns a row.
    void lock_schema() override { query("SELECT pg_advisory_xact_lock(?)", {kSchemaLockKey}); }

private:
    Result run(std::string_view sql, const std::vector<DbValue>& params) {
        const std::string text = numbered_placeholders(sql);
        // held keeps each parameter's text alive until PQexecParams returns. A NULL parameter
        // leaves its values entry as nullptr, which libpq sends as SQL NULL.
        std::vector<std::string> held(params.size());
        std::vector<const char*> values(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i].is_null()) continue;
            if (const auto* d = std::get_if<double>(&params[i].v)) {
                held[i] = fmt::format("{}", *d); // shortest text that reads back to the same double
            } else {
                held[i] = params[i].as_text();
            }
            values[i] = held[i].c_str();
        }
        // No parameter types are given, so the server infers them. Results come back in text
        // format, which query then converts.
        Result r(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                              nullptr, nullptr, 0));
        const auto status = PQresultStatus(r.get());
        // Any other status, such as an error or a COPY state, throws with the result's message.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("statement", r.get());
        return r;
    }

    void send(std::string& chunk) {
        // An empty buffer sends nothing, so the final send after the row loop costs nothing when
        // the last chunk was just flushed. The buffer is cleared only after libpq has queued it.
        if (chunk.empty()) return;
        if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) fail("copy");
        chunk.clear();
    }

    static std::string trimmed(const char* text) {
        std::string s = text ? text : "";
        // libpq messages end in a newline. Trailing newlines and blanks are stripped so the
        // message reads on one line inside the HistoryError text.
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        return s;
    }

    [[noreturn]] void fail(const char* what, const PGresult* r = nullptr) {
        // The result's own message comes first. Without one, the connection's last error message
        // is used.
        const char* why = r ? PQresultErrorMessage(r) : nullptr;
        if (!why || !*why) why = PQerrorMessage(conn_);
        throw HistoryError(fmt::format("history database: {} failed: {}", what, trimmed(why)));
    }

    PGconn* conn_ = nullptr;
};

} // namespace

// Throws HistoryError when the connection cannot be made, so the caller only ever gets a connected
// database.
std::unique_ptr<HistoryDb> open_postgresql_db(const std::string& conninfo) {
    return std::make_unique<PostgresDb>(conninfo);
}
