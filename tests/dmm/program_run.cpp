/*
 * Runs the program in a shell, sending its output to two temporary files named after this process
 * and a counter, then reads and deletes the files and decodes the exit status.
 */
#include "program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string take_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    in.close();
    std::filesystem::remove(path);
    return s.str();
}

} // namespace

ProgramRun run_program(const std::string& args, const std::string& env) {
    // Atomic, so calls from several threads of one process still get distinct file names.
    static std::atomic<int> serial{0};
    const std::string base = (std::filesystem::temp_directory_path() /
                              ("qvrlx-run-" + std::to_string(getpid()) + "-" + std::to_string(serial++)))
                                 .string();
    const std::string command = env + " " + QVRLX_BIN + " " + args + " >" + base + ".out 2>" + base + ".err";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.out = take_file(base + ".out");
    run.err = take_file(base + ".err");
    // -1 from system, or an end by signal, leaves exit_code at -1.
    if (raw != -1 && WIFEXITED(raw)) run.exit_code = WEXITSTATUS(raw);
    return run;
}
