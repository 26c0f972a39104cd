// Calibration files on disk, read whole or not at all and replaced whole or not at all. A file
// holds the records of many cards: one that exists but cannot be read is not a missing file, and
// writing a new one in its place would lose every other card's record.
#pragma once

#include <cstddef>
#include <string>

namespace tolcore {

enum class CalRead {
    Ok,
    Missing,    // no file of that name
    Unreadable, // permissions, an I/O error, a directory or other non-regular file, too large
};

// The largest calibration file read (a record is some 1.5 kB; thousands of cards fit).
constexpr std::size_t kCalFileMax = 16u << 20;

// Reads the whole file into `text` (left empty unless Ok).
CalRead readCalFile(const std::string& path, std::string& text);

// Makes `text` the file's whole content: written into a new file beside it, flushed to the disk,
// then renamed over it (through a symbolic link, over its target), so that a crash, a full disk
// or a refused write leaves the old file as it was. An existing file keeps its permissions.
// False when it failed; nothing has changed then.
bool replaceCalFile(const std::string& path, const std::string& text);

// The file's text with `record` added: the old last line is ended first, so the record never
// joins it.
std::string withRecordAppended(std::string text, const std::string& record);

// Holds the directory of a calibration file locked (flock) from reading the file to replacing
// it, so that two programs adding their cards' records at once do not lose one of them. Without
// a directory to lock, nothing is held.
class CalFileLock {
public:
    explicit CalFileLock(const std::string& path);
    ~CalFileLock();
    CalFileLock(const CalFileLock&) = delete;
    CalFileLock& operator=(const CalFileLock&) = delete;

private:
    int fd_ = -1;
};

// Tests only: the reads that follow fail with this errno (0 ends it), as a failing disk would.
void setCalReadFault(int error);

} // namespace tolcore
