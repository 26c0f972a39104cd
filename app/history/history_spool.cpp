#include "history/history_spool.h"

#include <filesystem>

#include <fmt/format.h>

#include "history/history_db.h"
#include "history/history_store.h"

namespace {

// The spool's own bookkeeping, in the spool file only (not part of the history's schema): the
// history each spooled run was meant for, so a run spooled for the floor's server never lands in
// whatever history is in force when it is sent. A spool of an earlier version has no rows.
std::unique_ptr<HistoryDb> open_spool(const std::string& spool) {
    auto db = open_history(HistoryTarget{HistoryTarget::Sqlite, spool, "sqlite:" + spool});
    db->exec("CREATE TABLE IF NOT EXISTS spool_targets (uuid TEXT PRIMARY KEY, target TEXT NOT NULL)");
    return db;
}

// One text per history, however it was written: an SQLite file by its absolute path, a
// PostgreSQL database by its URI without the password (the spool keeps no secret). Passed
// through DbValue so that it compares equal to what the spool gives back.
std::string target_identity(const HistoryTarget& target) {
    if (target.kind != HistoryTarget::Sqlite) return DbValue(target.shown).as_text();
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(target.where, ec);
    if (ec) path = target.where;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return DbValue("sqlite:" + (ec ? path.lexically_normal() : canonical).string()).as_text();
}

} // namespace

RecordOutcome record_or_spool(const HistoryTarget& target, const HistoryRun& run, const std::string& spool) {
    RecordOutcome out;
    if (target.kind == HistoryTarget::Off) return out;
    try {
        auto db = open_history(target);
        record_history_run(*db, run);
        out.recorded = true;
        return out;
    } catch (const std::exception& e) {
        out.message = fmt::format("the run was not recorded in the history {}: {}", target.shown, e.what());
    }
    try {
        auto db = open_spool(spool);
        // Where it goes before the run itself: a spooled run is never without it. A run already
        // spooled keeps the history it was first meant for.
        db->exec("INSERT OR IGNORE INTO spool_targets (uuid, target) VALUES (?, ?)",
                 {run.uuid, target_identity(target)});
        record_history_run(*db, run);
        out.spooled = true;
        out.message += fmt::format("; it waits in the spool {} for qv-rlx history --flush", spool);
    } catch (const std::exception& e) {
        out.message += fmt::format("; the spool {} cannot take it either: {}", spool, e.what());
    }
    return out;
}

FlushOutcome flush_spool(const HistoryTarget& target, const std::string& spool) {
    FlushOutcome out;
    if (target.kind == HistoryTarget::Off || !std::filesystem::exists(spool)) return out;
    std::error_code ec;
    if (target.kind == HistoryTarget::Sqlite && std::filesystem::equivalent(target.where, spool, ec))
        return out;
    const std::string identity = target_identity(target);
    std::vector<std::string> uuids; // the runs for this target
    std::vector<std::string> unknown;
    std::unique_ptr<HistoryDb> from;
    try {
        from = open_spool(spool);
        for (const auto& row : from->query("SELECT r.uuid, s.target, s.uuid IS NULL FROM runs r "
                                           "LEFT JOIN spool_targets s ON s.uuid = r.uuid "
                                           "ORDER BY r.started_at, r.uuid")) {
            const std::string meant = row[1].as_text();
            HistoryTarget other;
            std::string error;
            if (row[2].as_int() != 0 || meant == identity)
                uuids.push_back(row[0].as_text());
            else if (!meant.empty() && parse_history_target(meant, &other, &error) &&
                     other.kind != HistoryTarget::Off)
                ++out.elsewhere[meant];
            else
                unknown.push_back(fmt::format("{} (\"{}\")", row[0].as_text(), meant));
        }
    } catch (const std::exception& e) {
        out.error = fmt::format("the spool {} cannot be read: {}", spool, e.what());
        return out;
    }
    out.waiting = static_cast<int>(uuids.size() + unknown.size());
    for (const auto& [meant, n] : out.elsewhere)
        out.waiting += n;
    if (!unknown.empty())
        out.error =
            fmt::format("the spool {} names no history qv-rlx knows for the run(s) {}; they stay there",
                        spool, fmt::join(unknown, ", "));
    if (uuids.empty()) return out;
    try {
        auto to = open_history(target);
        for (const auto& uuid : uuids) {
            HistoryRun run;
            if (!load_history_run(*from, uuid, &run)) continue;
            // Sent first, removed after: a crash in between leaves a copy that the next flush
            // finds already there, and only removes. The run goes before its bookkeeping, so a
            // crash between the two leaves only a row no run refers to.
            record_history_run(*to, run);
            delete_history_run(*from, uuid);
            from->exec("DELETE FROM spool_targets WHERE uuid = ?", {uuid});
            ++out.sent;
            --out.waiting;
        }
    } catch (const std::exception& e) {
        if (!out.error.empty()) out.error += "; ";
        out.error += fmt::format("the spooled runs could not all be sent to the history {}: {}", target.shown,
                                 e.what());
    }
    return out;
}
