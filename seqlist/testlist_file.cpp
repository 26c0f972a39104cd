#include "seqlist/testlist_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

bool is_text(const std::string& line) {
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

TestListFile ReadTestListFile(const std::string& path) {
    TestListFile result;
    std::ifstream in(path, std::ios::binary);
    if (!in) return result;
    result.opened = true;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto problem = [&](const char* what) {
            result.problems.push_back("line " + std::to_string(number) + ": " + what);
        };
        // The line end counts towards the limit.
        if (line.size() + 1 > kTestListLineMax) {
            problem("longer than 79 characters, ignored");
            continue;
        }
        if (!line.empty() && line[0] == '#') continue;
        if (!is_text(line)) {
            problem("holds bytes that are not text, ignored");
            continue;
        }
        auto w = words(line);
        if (w.empty()) continue;
        if (w.size() < 2) {
            problem("names no step function, ignored");
            continue;
        }
        result.entries.push_back({w[0], w[1]});
    }
    return result;
}

std::string WriteTestListFile(const std::string& path, const std::vector<TestListEntry>& entries) {
    std::string text;
    for (const auto& e : entries)
        text += e.name + "      " + e.function + "\n";
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + tmp + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string err = "cannot write " + tmp + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(tmp.c_str());
            return err;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int sync_errno = errno;
    if (::close(fd) != 0 || !synced) {
        std::string err = "cannot write " + tmp + ": " + std::strerror(synced ? errno : sync_errno);
        ::unlink(tmp.c_str());
        return err;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string err = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return err;
    }
    return "";
}
