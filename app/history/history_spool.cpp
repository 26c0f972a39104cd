#include "history/history_spool.h"

#include <filesystem>

#include <fmt/format.h>

#include "history/history_db.h"
#include "history/history_store.h"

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
        auto db = open_history(HistoryTarget{HistoryTarget::Sqlite, spool, "sqlite:" + spool});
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
    std::vector<std::string> uuids;
    std::unique_ptr<HistoryDb> from;
    try {
        from = open_history(HistoryTarget{HistoryTarget::Sqlite, spool, "sqlite:" + spool});
        uuids = history_run_uuids(*from);
    } catch (const std::exception& e) {
        out.error = fmt::format("the spool {} cannot be read: {}", spool, e.what());
        return out;
    }
    out.waiting = static_cast<int>(uuids.size());
    if (uuids.empty()) return out;
    try {
        auto to = open_history(target);
        for (const auto& uuid : uuids) {
            HistoryRun run;
            if (!load_history_run(*from, uuid, &run)) continue;
            // Sent first, removed after: a crash in between leaves a copy that the next flush
            // finds already there, and only removes.
            record_history_run(*to, run);
            delete_history_run(*from, uuid);
            ++out.sent;
            --out.waiting;
        }
    } catch (const std::exception& e) {
        out.error = fmt::format("the spooled runs could not all be sent to the history {}: {}", target.shown,
                                e.what());
    }
    return out;
}
