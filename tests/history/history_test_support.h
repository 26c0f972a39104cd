// What the history tests share: a scratch directory with its own $XDG_DATA_HOME, and the two
// databases to run each case on.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "history/history_db.h"
#include "history/history_target.h"
#include "postgres_server.h"

// One server per test program: starting PostgreSQL costs seconds.
PostgresServer& shared_postgres();

class HistoryTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fresh database of the kind GetParam() names ("sqlite" or "postgresql").
    HistoryTarget fresh_target();
    std::unique_ptr<HistoryDb> open() { return open_history(target); }
    long long count(const std::string& sql);
    std::filesystem::path dir;
    HistoryTarget target;
    std::string spool;
};

std::string backend_name(const ::testing::TestParamInfo<std::string>& info);
