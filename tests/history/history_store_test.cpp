// The history store on both real databases: a run written whole and once, a newer schema left
// alone, two writers at once, and a database lost at the end of a run.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "history/history_schema.h"
#include "history/history_spool.h"
#include "history/history_store.h"
#include "history_test_support.h"
#include "sample_runs.h"

namespace {

using StoreTest = HistoryTest;

TEST_P(StoreTest, RecordsEveryPartOfARunAndReadsItBackUnchanged) {
    HistoryRun run = sample_run({});
    // Texts that break naive quoting or a bulk-load format.
    run.readings[0].label = "DC1 Y1 X1\tclosed \\ \"quoted\" 'single'\nsecond line \xc3\xa9";
    run.dmm_identity = "KEITHLEY INSTRUMENTS INC.,MODEL 2000,1234567,A20";
    auto db = open();
    ASSERT_TRUE(record_history_run(*db, run));
    HistoryRun back;
    ASSERT_TRUE(load_history_run(*db, run.uuid, &back));
    EXPECT_EQ(back.station, run.station);
    EXPECT_EQ(back.dmm_identity, run.dmm_identity);
    EXPECT_EQ(back.limits, run.limits);
    EXPECT_DOUBLE_EQ(back.started_at, run.started_at);
    ASSERT_EQ(back.modules.size(), 1u);
    EXPECT_EQ(back.modules[0].serial, "SN1001");
    EXPECT_EQ(back.modules[0].daughter_cards, "DC1 DC2");
    ASSERT_EQ(back.steps.size(), run.steps.size());
    EXPECT_EQ(back.steps[1].function, "scan_all");
    ASSERT_EQ(back.readings.size(), run.readings.size());
    for (std::size_t i = 0; i < run.readings.size(); ++i) {
        EXPECT_EQ(back.readings[i].label, run.readings[i].label);
        EXPECT_EQ(back.readings[i].relays, run.readings[i].relays);
        EXPECT_EQ(back.readings[i].reading, run.readings[i].reading)
            << "reading " << i << " must come back exactly";
        EXPECT_EQ(back.readings[i].high, run.readings[i].high);
        EXPECT_EQ(back.readings[i].passed, run.readings[i].passed);
    }
    ASSERT_EQ(back.relays.size(), run.relays.size());
    std::map<std::string, long long> closures;
    for (const auto& r : back.relays)
        closures[r.relay] = r.closures;
    for (const auto& r : run.relays)
        EXPECT_EQ(closures[r.relay], r.closures) << r.relay;
}

TEST_P(StoreTest, TextThatIsNotUtf8IsKeptReadableAndNeverCostsTheRun) {
    HistoryRun run = sample_run({});
    // A test list or a module's identification may hold any bytes; a floor server takes only UTF-8.
    run.steps[0].name = "Scan \xff\xfe columns";
    run.readings[0].label = "DC1 \xc3 Y1";
    auto db = open();
    ASSERT_TRUE(record_history_run(*db, run));
    HistoryRun back;
    ASSERT_TRUE(load_history_run(*db, run.uuid, &back));
    ASSERT_FALSE(back.steps.empty());
    for (const std::string& text : {back.steps[0].name, back.readings[0].label})
        EXPECT_NE(text.find("\xef\xbf\xbd"), std::string::npos) << "bad bytes stand as U+FFFD: " << text;
}

TEST_P(StoreTest, ListsRunsPerModuleSerialAndPerStation) {
    auto db = open();
    for (const auto& [serial, station, at] :
         {std::tuple{"SN1", "bench-1", 1.0}, {"SN2", "bench-1", 2.0}, {"SN1", "bench-2", 3.0}}) {
        SampleRunShape s;
        s.serial = serial;
        s.station = station;
        s.started_at = 1.8e9 + at;
        ASSERT_TRUE(record_history_run(*db, sample_run(s)));
    }
    const auto sn1 = list_history_runs(*db, {"SN1", "", 0});
    ASSERT_EQ(sn1.size(), 2u);
    EXPECT_EQ(sn1[0].station, "bench-2") << "newest first";
    EXPECT_EQ(list_history_runs(*db, {"", "bench-1", 0}).size(), 2u);
    EXPECT_EQ(list_history_runs(*db, {"", "", 1}).size(), 1u);
}

TEST_P(StoreTest, ASecondSendOfTheSameRunMakesNoDuplicate) {
    const HistoryRun run = sample_run({});
    auto db = open();
    EXPECT_TRUE(record_history_run(*db, run));
    EXPECT_FALSE(record_history_run(*db, run));
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), static_cast<long long>(run.readings.size()));
}

TEST_P(StoreTest, ANewerSchemaIsRefusedAndTheRunWaitsInTheSpool) {
    open()->exec("UPDATE schema_version SET version = ?", {history_schema_version() + 1});
    try {
        open();
        FAIL() << "a database of a newer schema was opened for writing";
    } catch (const HistoryError& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this program"), std::string::npos) << e.what();
    }
    const RecordOutcome out = record_or_spool(target, sample_run({}), spool);
    EXPECT_FALSE(out.recorded);
    EXPECT_TRUE(out.spooled) << out.message;
    EXPECT_NE(out.message.find("newer than this program"), std::string::npos) << out.message;
    // Nothing was written into the newer database.
    auto raw = GetParam() == "postgresql" ? open_postgresql_db(target.where) : open_sqlite_db(target.where);
    EXPECT_EQ(raw->query("SELECT COUNT(*) FROM runs")[0][0].as_int(), 0);
}

// Two processes record 20 runs each into one database at the same moment.
TEST_P(StoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    open(); // the schema exists before the race, as on a floor already in use
    std::vector<pid_t> children;
    for (const char* serial : {"SN-A", "SN-B"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string where = GetParam() == "postgresql" ? target.where : "sqlite:" + target.where;
            execl(HISTORY_WRITER, HISTORY_WRITER, where.c_str(), serial, "20", static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed, status " << status;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), 40 * (200 + 4));
}

// The same race on a database that does not exist yet: both create the schema.
TEST_P(StoreTest, TwoProcessesCreatingTheSchemaAtOnceBothSucceed) {
    std::vector<pid_t> children;
    for (const char* serial : {"SN-A", "SN-B"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string where = GetParam() == "postgresql" ? target.where : "sqlite:" + target.where;
            execl(HISTORY_WRITER, HISTORY_WRITER, where.c_str(), serial, "3", static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed, status " << status;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 6);
}

// The database fails in the middle of writing the run: nothing half-written stays behind, the
// run waits in the spool, one flush sends it whole, a second flush sends nothing.
TEST_P(StoreTest, AWriteThatFailsMidwayIsSpooledAndFlushedOnce) {
    HistoryRun run = sample_run({});
    run.readings[10].label = "the disk fails here";
    {
        auto db = open();
        if (GetParam() == "postgresql") {
            db->exec("CREATE FUNCTION fail_here() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'server went away'; END $$");
            db->exec("CREATE TRIGGER fail BEFORE INSERT ON readings FOR EACH ROW "
                     "WHEN (NEW.label = 'the disk fails here') EXECUTE FUNCTION fail_here()");
        } else {
            db->exec("CREATE TRIGGER fail BEFORE INSERT ON readings WHEN NEW.label = 'the disk fails here' "
                     "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        }
    }
    const RecordOutcome out = record_or_spool(target, run, spool);
    EXPECT_FALSE(out.recorded);
    ASSERT_TRUE(out.spooled) << out.message;
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 0) << "half a run was left in the database";
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), 0);

    open()->exec("DROP TRIGGER fail" + std::string(GetParam() == "postgresql" ? " ON readings" : ""));
    const FlushOutcome first = flush_spool(target, spool);
    EXPECT_EQ(first.sent, 1) << first.error;
    EXPECT_EQ(first.waiting, 0);
    const FlushOutcome second = flush_spool(target, spool);
    EXPECT_EQ(second.sent, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), static_cast<long long>(run.readings.size()));
}

// A flush whose send arrived but whose answer was lost finds the run already there.
TEST_P(StoreTest, AFlushRetriedAfterALostAnswerMakesNoDuplicate) {
    const HistoryRun run = sample_run({});
    ASSERT_TRUE(record_history_run(*open(), run));
    ASSERT_TRUE(record_history_run(*open_history({HistoryTarget::Sqlite, spool, spool}), run));
    const FlushOutcome f = flush_spool(target, spool);
    EXPECT_EQ(f.sent, 1) << f.error;
    EXPECT_EQ(f.waiting, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM runs"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"), backend_name);

// The floor's server goes away between runs: the run is spooled, and sent once it is back.
TEST(PostgresLost, ARunWhileTheServerIsDownIsSpooledAndFlushedWhenItIsBack) {
    PostgresServer& pg = shared_postgres();
    if (!pg.running()) GTEST_SKIP() << pg.why_not();
    char tmpl[] = "/tmp/qvrlx-history-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string spool = std::string(tmpl) + "/spool.sqlite";
    HistoryTarget target;
    std::string error;
    ASSERT_TRUE(parse_history_target(pg.new_database("lost"), &target, &error));
    ASSERT_TRUE(record_or_spool(target, sample_run({}), spool).recorded);

    ASSERT_TRUE(pg.stop());
    const RecordOutcome out = record_or_spool(target, sample_run({}), spool);
    EXPECT_FALSE(out.recorded);
    EXPECT_TRUE(out.spooled) << out.message;
    EXPECT_EQ(flush_spool(target, spool).sent, 0) << "nothing can be sent while the server is down";

    ASSERT_TRUE(pg.start()) << pg.why_not();
    EXPECT_EQ(flush_spool(target, spool).sent, 1);
    EXPECT_EQ(flush_spool(target, spool).sent, 0);
    EXPECT_EQ(open_history(target)->query("SELECT COUNT(*) FROM runs")[0][0].as_int(), 2);
    std::filesystem::remove_all(tmpl);
}

// Runs spooled while different histories were in force: each flush sends only the runs meant for
// its history; a run kept by a spool of an earlier version goes where it is sent; a run whose
// history the spool no longer tells stays there and is named.
TEST(SpoolTargets, EachSpooledRunGoesOnlyToTheHistoryItWasMeantFor) {
    char tmpl[] = "/tmp/qvrlx-history-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    const std::string spool = (dir / "spool.sqlite").string();
    const auto target_of = [](const std::string& text) {
        HistoryTarget t;
        std::string error;
        EXPECT_TRUE(parse_history_target(text, &t, &error)) << error;
        return t;
    };
    const auto uuids_in = [](const HistoryTarget& t) {
        auto v = history_run_uuids(*open_history(t));
        std::sort(v.begin(), v.end());
        return v;
    };
    const HistoryRun old = sample_run({}), for_a = sample_run({}), for_b = sample_run({}),
                     lost = sample_run({});
    // Written the way an earlier version spooled: no word on where it was meant to go.
    ASSERT_TRUE(record_history_run(*open_history({HistoryTarget::Sqlite, spool, spool}), old));
    // Neither history can be created while a plain file holds its folder's name: their runs are spooled.
    for (const char* name : {"a", "b"})
        std::ofstream(dir / name) << "not a folder";
    const std::string a_path = (dir / "a" / "history.sqlite").string();
    const std::string b_text = "sqlite:" + (dir / "b" / "history.sqlite").string();
    ASSERT_TRUE(record_or_spool(target_of("sqlite:" + a_path), for_a, spool).spooled);
    ASSERT_TRUE(record_or_spool(target_of(b_text), for_b, spool).spooled);
    ASSERT_TRUE(record_or_spool(target_of(b_text), lost, spool).spooled);
    open_history({HistoryTarget::Sqlite, spool, spool})
        ->exec("UPDATE spool_targets SET target = 'nonsense' WHERE uuid = ?", {lost.uuid});
    for (const char* name : {"a", "b"}) {
        std::filesystem::remove(dir / name);
        std::filesystem::create_directory(dir / name);
    }

    struct Step {
        std::string flush_to;
        std::vector<std::string> now_there; // the flushed history's runs afterwards
        int waiting;
        std::map<std::string, int> elsewhere;
    };
    const std::string b_shown =
        "sqlite:" + std::filesystem::weakly_canonical(dir / "b" / "history.sqlite").string();
    auto a_runs = std::vector<std::string>{old.uuid, for_a.uuid};
    std::sort(a_runs.begin(), a_runs.end());
    const std::vector<Step> steps = {
        // A written another way is still A.
        {"sqlite:" + (dir / "a" / ".." / "a" / "history.sqlite").string(), a_runs, 2, {{b_shown, 1}}},
        {b_shown, {for_b.uuid}, 1, {}},
        {"sqlite:" + a_path, a_runs, 1, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.flush_to);
        const HistoryTarget to = target_of(step.flush_to);
        const FlushOutcome f = flush_spool(to, spool);
        EXPECT_EQ(uuids_in(to), step.now_there);
        EXPECT_EQ(f.waiting, step.waiting);
        EXPECT_EQ(f.elsewhere, step.elsewhere);
        EXPECT_NE(f.error.find(lost.uuid), std::string::npos) << f.error;
    }
    EXPECT_EQ(uuids_in({HistoryTarget::Sqlite, spool, spool}), std::vector<std::string>{lost.uuid});
    std::filesystem::remove_all(dir);
}

TEST(HistoryTargetText, OffSqliteAndPostgresqlAreAcceptedAndAnythingElseRefused) {
    HistoryTarget t;
    std::string error;
    EXPECT_TRUE(parse_history_target("off", &t, &error));
    EXPECT_EQ(t.kind, HistoryTarget::Off);
    EXPECT_TRUE(parse_history_target("sqlite:/tmp/x.sqlite", &t, &error));
    EXPECT_EQ(t.where, "/tmp/x.sqlite");
    EXPECT_TRUE(parse_history_target("postgresql://floor:secret@db.local/history", &t, &error));
    EXPECT_EQ(t.shown, "postgresql://floor:***@db.local/history") << "the password is never shown";
    for (const char* bad : {"sqlite:", "mysql://x", "history.db", "/tmp/x.sqlite"})
        EXPECT_FALSE(parse_history_target(bad, &t, &error)) << bad;
    setenv("XDG_DATA_HOME", "/var/tmp/xdg", 1);
    EXPECT_TRUE(parse_history_target("", &t, &error));
    EXPECT_EQ(t.where, "/var/tmp/xdg/qv-rlx/history.sqlite");
}

} // namespace
