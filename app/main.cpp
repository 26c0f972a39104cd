// qv-rlx: the operator's window by default; --headless for scripts and checks.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dmm/dmm_find.h"
#include "exec/batch_mode.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "history/history_command.h"
#include "history/history_config.h"
#include "seqlist/testlist_file.h"
#include "ui/ui.h"

namespace {

// The program file: the test list and the help pages live beside it. argv[0] may be a bare
// name found through PATH, so the kernel's link is asked first.
std::string program_path(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.string();
    return argv0 ? argv0 : "qv-rlx";
}

int take_screenshot(const RuvLaunch& launch, const std::string& file) {
    if (ruv_startup(launch) != 0) return BATCH_ERROR;
    ProcessSystemEvents();
    const int status = SavePanelImage(UI_Master_Handle, file.c_str());
    if (status != 0) std::fprintf(stderr, "qv-rlx: cannot write the screenshot \"%s\"\n", file.c_str());
    ruv_shutdown(launch);
    return status == 0 ? 0 : BATCH_ERROR;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, which the log, summary and report writers
    // report; the default action would end the program with nothing said and no summary.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "history") return run_history_command({args.begin() + 1, args.end()});
    std::string error;
    const auto cmd = parse_command_line(args, &error);
    if (!cmd) {
        std::fprintf(stderr, "qv-rlx: %s\n%s", error.c_str(), usage_text());
        return BATCH_ERROR;
    }
    if (cmd->help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (cmd->version) {
        std::printf("qv-rlx %s\n", RELEASE_TEXT);
        return 0;
    }
    if (!configure_history(cmd->history, cmd->drift_threshold, &error)) {
        std::fprintf(stderr, "qv-rlx: %s\n", error.c_str());
        return BATCH_ERROR;
    }
    // The bench is plugged in below the layers before any of them loads.
    if (!cmd->bench.empty()) setenv("QVRLX_BENCH", cmd->bench.c_str(), 1);
    // A bench named by the environment is checked as --bench is: a FIFO would block its reading.
    if (const char* bench = std::getenv("QVRLX_BENCH");
        cmd->bench.empty() && bench && *bench && std::string(bench) != "demo") {
        if (const std::string problem = InputFileProblem(bench); !problem.empty()) {
            std::fprintf(stderr, "qv-rlx: the bench file \"%s\" (QVRLX_BENCH) %s\n", bench, problem.c_str());
            return BATCH_ERROR;
        }
    }
    if (cmd->list_instruments) return list_instruments(stdout);

    const std::string path = program_path(argc > 0 ? argv[0] : nullptr);
    if (cmd->headless) return run_batch(*cmd, path, argc, argv);

    if (!cmd->screenshot.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (InitCVIRTE(argc, argv, UiBackend::Qt) < 0) {
        std::fprintf(stderr,
                     "qv-rlx: the window cannot open (no display?); use --headless for a run without it\n");
        return -1;
    }
    int status = 0;
    if (!cmd->screenshot.empty()) {
        // Shows the operator's saved settings, but a screenshot never changes them.
        status = take_screenshot(RuvLaunch{path, cmd->testlist, true, false}, cmd->screenshot);
    } else {
        status = ruv_run_program(RuvLaunch{path, cmd->testlist, true, true});
    }
    CloseCVIRTE();
    return status == 0 ? 0 : status == -2 ? 2 : status;
}
