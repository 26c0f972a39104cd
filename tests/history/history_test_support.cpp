#include "history_test_support.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include <fmt/format.h>

PostgresServer& shared_postgres() {
    static PostgresServer server;
    return server;
}

void HistoryTest::SetUp() {
    char tmpl[] = "/tmp/qvrlx-history-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    unsetenv("QVRLX_HISTORY");
    spool = (dir / "spool.sqlite").string();
    if (GetParam() == "postgresql" && !shared_postgres().running())
        GTEST_SKIP() << "no PostgreSQL server for the test: " << shared_postgres().why_not();
    target = fresh_target();
}

void HistoryTest::TearDown() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

HistoryTarget HistoryTest::fresh_target() {
    static std::atomic<int> n{0};
    const std::string name = fmt::format("h{}_{}", getpid(), n++);
    const std::string text = GetParam() == "postgresql" ? shared_postgres().new_database(name)
                                                        : "sqlite:" + (dir / (name + ".sqlite")).string();
    HistoryTarget t;
    std::string error;
    EXPECT_TRUE(parse_history_target(text, &t, &error)) << error;
    return t;
}

long long HistoryTest::count(const std::string& sql) {
    auto db = open();
    return db->query(sql)[0][0].as_int();
}

std::string backend_name(const ::testing::TestParamInfo<std::string>& info) {
    return info.param == "postgresql" ? "PostgreSQL" : "SQLite";
}
