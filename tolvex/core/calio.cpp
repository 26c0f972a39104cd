/*
 * Reads and replaces calibration files whole through POSIX calls. readCalFile opens without
 * blocking, refuses anything but a regular file of at most kCalFileMax bytes, and reads in 8 kB
 * chunks, checking a test fault before each read. replaceCalFile resolves a symbolic link to its
 * target, writes a temporary file beside it, copies the old permissions, syncs, renames it over
 * the target and then syncs the directory. CalFileLock flocks the target's directory; to keep a
 * read followed by a replace from interleaving with another process, it must be built before the
 * read and live until the replace returns.
 */
#include "calio.h"

#include "paths.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolcore {

namespace {

// While nonzero, readCalFile sets errno to this value before each read and fails; it is atomic so
// a test thread can set it while another thread reads.
std::atomic<int> readFault{0};

// Owns one descriptor and closes it on destruction unless release() has handed it off; -1 means
// nothing is owned.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Loops because write may take only part of the text; EINTR is retried, and a zero or failed write
// returns false with part of the text possibly already written.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a path names, through symbolic links, so that replacing it keeps the links.
std::filesystem::path finalTarget(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p(path);
    // A path that is not a link, or whose check fails, is used as given.
    if (!std::filesystem::is_symlink(p, ec)) return p;
    std::filesystem::path target = std::filesystem::weakly_canonical(p, ec);
    // If resolving fails, the link path itself is returned, so the rename would then replace the
    // link rather than its target.
    return ec ? p : target;
}

// Makes the rename itself durable; a directory that cannot be synced does not undo it.
void syncDirectory(const std::filesystem::path& dir) {
    // An empty parent, as for a bare file name, means the current directory.
    Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

CalFileLock::CalFileLock(const std::string& path) {
    // The lock is on the directory, not the file, because replaceCalFile renames a new file over
    // the old one; a lock on the old file's inode would not cover the new one.
    const std::filesystem::path dir = finalTarget(path).parent_path();
    if (!makeParentDirectory(finalTarget(path).string())) return;
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Blocks until the lock is granted; only an interrupted call is retried, and any other failure
    // leaves fd_ open but unlocked.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

CalFileLock::~CalFileLock() {
    if (fd_ >= 0) ::close(fd_); // closing releases the lock
}

void setCalReadFault(int error) {
    readFault = error;
}

CalRead readCalFile(const std::string& path, std::string& text) {
    text.clear();
    // Non-blocking, so that a FIFO in the file's place cannot hold the caller; it is refused below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // Only ENOENT counts as Missing; errno is read right after open failed, before anything else
    // can change it.
    if (fd.get() < 0) return errno == ENOENT ? CalRead::Missing : CalRead::Unreadable;
    struct stat st {};
    // The size is checked here and again while reading, since the file may grow between fstat and
    // the reads.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kCalFileMax)
        return CalRead::Unreadable;
    std::string data;
    char buffer[8192];
    for (;;) {
        if (readFault != 0) {
            errno = readFault;
            return CalRead::Unreadable;
        }
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CalRead::Unreadable;
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > kCalFileMax) return CalRead::Unreadable;
    }
    text = std::move(data);
    return CalRead::Ok;
}

bool replaceCalFile(const std::string& path, const std::string& text) {
    const std::filesystem::path target = finalTarget(path);
    if (!makeParentDirectory(target.string())) return false;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false; // a directory or device is never replaced

    // Beside the file, so the rename stays on one file system; named by process and call.
    static std::atomic<unsigned> serial{0};
    // Example: target cal.txt in process 1234 on its third call gives cal.txt.new.1234.2; the
    // serial keeps concurrent calls within one process apart.
    const std::string temporary =
        target.string() + ".new." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    // O_NOFOLLOW refuses a link placed at the temporary name, and O_TRUNC clears a leftover file
    // of the same name.
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0) return false;
    bool ok = writeAll(fd.get(), text);
    // mode & 07777 keeps the permission and set-id bits only; a new file gets 0666 less the umask.
    if (ok && exists) ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    // Close is checked on its own because some file systems report write errors only at close;
    // release() stops Fd from closing the descriptor a second time.
    ok = ::close(fd.release()) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncDirectory(target.parent_path());
    return true;
}

// Example: "a\nb" with record "c\n" gives "a\nb\nc\n"; an empty text gains no line feed.
std::string withRecordAppended(std::string text, const std::string& record) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text + record;
}

} // namespace tolcore
