/*
 * Reads and writes test list files: text with one entry per line, a test name and a step function
 * separated by blanks. ReadTestListFile checks the path with InputFileProblem, parses the file
 * with ParseTestList and sorts the lines into accepted entries and numbered problem texts.
 * WriteTestListFile writes all entries to a temporary file beside the target, syncs it and renames
 * it over the target, so a reader sees either the old list or the whole new one.
 */
#include "seqlist/testlist_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Plain text: printable ASCII, blanks, and well-formed UTF-8.
bool is_text(const std::string& s) {
    // Lead bytes C2–DF take one continuation byte, E0–EF two and F0–F4 three; C0, C1, F5 and
    // above, and stray continuation bytes get extra 0 and fail. Example: "é" as C3 A9 has extra 1,
    // A9 masked with C0 is 80, and i advances by 2.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !is_blank(static_cast<char>(c))) || c == 0x7F) return false;
            ++i;
            continue;
        }
        const std::size_t extra = c >= 0xC2 && c <= 0xDF   ? 1
                                  : c >= 0xE0 && c <= 0xEF ? 2
                                  : c >= 0xF0 && c <= 0xF4 ? 3
                                                           : 0;
        // Also fails when the sequence would run past the end of the string.
        if (extra == 0 || i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Runs of blanks count as one separator, so the result never holds an empty word.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (is_blank(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

} // namespace

// Returns only entry lines (not comments or blank lines), each with its 1-based line number.
// Reading stops once more than maxLines entries exist, and the result is cut to maxLines + 1, so a
// longer result shows the file had more entries than allowed.
std::vector<TestListLine> ParseTestList(std::istream& in, std::size_t maxLines) {
    std::vector<TestListLine> lines;
    std::string line;
    bool too_long = false;
    int number = 0;
    auto finish_line = [&] {
        ++number;
        const auto words = split_words(line);
        // Only a '#' in the very first column marks a comment; a blank line is skipped, but it
        // still advanced the line number.
        if (!line.empty() && line[0] != '#' && !words.empty()) {
            TestListLine entry;
            entry.number = number;
            entry.name = words[0];
            if (words.size() > 1) entry.function = words[1];
            // Checks run in a fixed order, so each entry gets at most one problem: length, then
            // non-text bytes, then a missing function. Words after the second are ignored.
            if (too_long)
                entry.problem = "is longer than " + std::to_string(kTestListLineMax) + " characters";
            else if (!is_text(line))
                entry.problem = "holds bytes that are not text";
            else if (words.size() < 2)
                entry.problem = "names no step function";
            lines.push_back(std::move(entry));
        }
        line.clear();
        too_long = false;
    };
    char buf[4096];
    std::size_t total = 0;
    // after_cr lives outside the read loop, so a CR at the end of one 4096-byte chunk and an LF at
    // the start of the next still count as one line end. CR, LF and CRLF each end one line, so
    // "a\r\rb" gives a, an empty line, then b.
    bool after_cr = false; // a line feed right after a CR ends nothing more
    // The byte cap is checked before each read, so the chunk that crosses it is still parsed in
    // full.
    while (in && lines.size() <= maxLines && total < kTestListBytesMax) {
        in.read(buf, sizeof buf);
        const auto got = in.gcount();
        total += static_cast<std::size_t>(got);
        for (std::streamsize i = 0; i < got; ++i) {
            const char c = buf[i];
            const bool crlf_tail = after_cr && c == '\n';
            after_cr = c == '\r';
            if (crlf_tail) continue;
            if (c == '\n' || c == '\r')
                finish_line();
            else if (line.size() < kTestListLineMax)
                line += c;
            else
                too_long = true;
        }
    }
    // A last line without a terminator is still parsed.
    if (!line.empty() && lines.size() <= maxLines) finish_line();
    if (lines.size() > maxLines + 1) lines.resize(maxLines + 1);
    return lines;
}

// The texts returned here complete a sentence after the path; LoadTestlist compares "does not
// exist" literally, so that text must stay in sync. stat follows symbolic links.
std::string InputFileProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT) return "does not exist";
        if (e == ELOOP) return "is a loop of symbolic links";
        return std::string("cannot be reached (") + std::strerror(e) + ")";
    }
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISFIFO(st.st_mode)) return "is a FIFO, not a file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a file";
    // Anything that is not a directory, FIFO, socket or regular file is reported as a device.
    if (!S_ISREG(st.st_mode)) return "is a device, not a file";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    return "";
}

TestListFile ReadTestListFile(const std::string& path) {
    TestListFile result;
    result.problem = InputFileProblem(path);
    if (!result.problem.empty()) return result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return result;
    }
    result.opened = true;
    for (auto& line : ParseTestList(in)) {
        if (line.problem.empty())
            result.entries.push_back({std::move(line.name), std::move(line.function)});
        else
            result.problems.push_back("line " + std::to_string(line.number) + " " + line.problem);
    }
    return result;
}

// Writes six spaces between name and function and a newline after each entry; ParseTestList splits
// on blanks, so a name containing a blank would read back as more words. Returns "" on success,
// which SaveTestlist tests.
std::string WriteTestListFile(const std::string& path, const std::vector<TestListEntry>& entries) {
    std::string text;
    for (const auto& e : entries)
        text += e.name + "      " + e.function + "\n";
    // Through a link to its target: the rename replaces the target, and the link stays a link.
    std::error_code ec;
    std::string target = path;
    // If the link check fails, ec is set, the result is false, and the path itself is used.
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (ec) return "cannot follow the link " + path + ": " + ec.message();
        target = resolved.string();
    }
    // The temporary file sits beside the target, so the rename stays within one file system.
    const std::string tmp = target + ".tmp";
    // A temporary file left by a crash is stale: it is replaced, never appended to.
    ::unlink(tmp.c_str());
    // O_EXCL makes the open fail if another process created the file after the unlink.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + tmp + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        // Loops over partial writes and retries on EINTR; a write of zero bytes is reported as
        // ENOSPC.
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
    // Syncs before the rename so the data is on disk before the name points to it; errno is saved
    // first because close may overwrite it.
    const bool synced = ::fsync(fd) == 0;
    const int sync_errno = errno;
    if (::close(fd) != 0 || !synced) {
        std::string err = "cannot write " + tmp + ": " + std::strerror(synced ? errno : sync_errno);
        ::unlink(tmp.c_str());
        return err;
    }
    // On failure the temporary file is removed and the previous list is left as it was.
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        std::string err = "cannot replace " + target + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return err;
    }
    return "";
}
