#include "exec/app_paths.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

std::string with_slash(const fs::path& dir) {
    std::string s = dir.string();
    if (s.empty()) return "./";
    return s.back() == '/' ? s : s + "/";
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v == '/' ? std::string(v) : fallback; // XDG wants absolute paths; others are ignored
}

} // namespace

std::string program_directory() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string{} : exe.parent_path().string();
}

std::string library_directory() {
    // The panel run-time is one of the program's own shared libraries; the rest sit beside it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadPanel), &info) && info.dli_fname && info.dli_fname[0] == '/')
        return fs::path(info.dli_fname).parent_path().string();
    return program_directory();
}

std::string data_directory_for(const std::string& programDir) {
    std::error_code ec;
    const fs::path dir = programDir.empty() ? fs::path(".") : fs::path(programDir);
    if (fs::exists(dir / "QV-RLX.INP", ec)) return with_slash(dir);
    const fs::path shared = dir / ".." / "share" / "qv-rlx";
    if (fs::exists(shared / "QV-RLX.INP", ec)) return with_slash(fs::weakly_canonical(shared, ec));
    return with_slash(dir);
}

std::string user_directory_for(const std::string& programDir) {
    // A build tree (or a copy run from its own folder) keeps everything beside the program. An
    // installed program never writes into its own tree, whoever runs it: root could, and would
    // leave one operator's list in /usr/bin for the next.
    const std::string own = with_slash(programDir.empty() ? fs::path(".") : fs::path(programDir));
    if (data_directory_for(programDir) == own) return own;
    const char* home = std::getenv("HOME");
    const std::string config = env_or("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config");
    const fs::path mine = fs::path(config) / "qv-rlx";
    std::error_code ec;
    fs::create_directories(mine, ec);
    return with_slash(mine);
}
