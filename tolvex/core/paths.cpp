/*
 * Works out a per-user calibration directory from environment variables and maps drive-style file
 * names into it. mapCalPath removes a drive prefix, splits on both slash kinds and drops empty,
 * "." and ".." parts before joining the rest under calDirectory. The existence and
 * directory-creation helpers work on local paths such as the ones it returns.
 */
#include "paths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace tolcore {

namespace {

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeDirectory() {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return home;
    // An empty or unset HOME falls back to the password entry's home directory, then to /tmp.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// "C:\\x", "c:/x", "\\x": the forms the program and the calibration tools pass.
bool isDrivePath(const std::string& p) {
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') return true;
    // Any backslash counts, so "sub\\x.dat" with no drive letter is mapped as well.
    return p.find('\\') != std::string::npos;
}

} // namespace

std::string calDirectory() {
    if (std::string dir = envOrEmpty("QVRLX_CAL_DIR"); !dir.empty()) return dir;
    std::string data = envOrEmpty("XDG_DATA_HOME");
    if (data.empty()) data = homeDirectory() + "/.local/share";
    return data + "/qv-rlx/cal";
}

std::string mapCalPath(const char* path) {
    std::string p = path ? path : "";
    if (!isDrivePath(p)) return p;
    // The drive prefix is removed: "C:\\tvxcal.dat" becomes <calDirectory>/tvxcal.dat.
    if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
    std::string out = calDirectory();
    std::string part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..") out += "/" + part;
        part.clear();
    };
    for (char c : p) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    return out;
}

bool makeParentDirectory(const std::string& file) {
    std::filesystem::path dir = std::filesystem::path(file).parent_path();
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Errors from create_directories are ignored. The result is whether the directory exists
    // afterwards, so one that already existed gives true.
    return std::filesystem::is_directory(dir, ec);
}

bool calFileExists(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(mapCalPath(path), ec);
}

} // namespace tolcore
