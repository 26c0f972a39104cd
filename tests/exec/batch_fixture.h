// In-process batch runs against the test steps of the exec fixture.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exec/batch_mode.h"
#include "exec_fixture.h"

// Runs the whole batch path in this test process against the fixture's test steps, keeping the
// exit status and both captured output streams for the checks.
class Batch : public ExecFixture {
protected:
    // Stays -1 when batch() stops early because the command line was refused.
    int exit_code = -1;
    std::string out, err;

    // The caller gives only the options after --headless and --testlist, which are put in front
    // here.
    void batch(const std::string& list, std::vector<std::string> args) {
        write_file("list.ruv", list);
        args.insert(args.begin(), {"--headless", "--testlist", (dir / "list.ruv").string()});
        std::string error;
        const auto cmd = parse_command_line(args, &error);
        ASSERT_TRUE(cmd.has_value()) << error;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The capture has to start before the run and end after it, so anything the batch prints
        // lands in out and err.
        exit_code = run_batch(*cmd, (dir / "qv-rlx").string(), 0, nullptr);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }
};
