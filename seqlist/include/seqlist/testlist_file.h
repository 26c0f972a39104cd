// The test list files: one entry per line, the test name, blanks or tabs, the name of the step
// function; '#' starts a comment line; anything after the second word is ignored. The panel and
// the program read them with the same code.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "seqlist/export.h"

// Characters of a line, the line end not counted; longer lines are not entries.
inline constexpr std::size_t kTestListLineMax = 79;

// A line that is neither a comment nor blank. An entry when `problem` is empty; otherwise the
// problem ("is longer than 79 characters", "holds bytes that are not text", "names no step
// function") and whatever words could be read (a too long line is read up to the limit).
struct TestListLine {
    int number = 0; // 1 for the first line of the file
    std::string name;
    std::string function;
    std::string problem;
};

// Bytes read at most: far more than any test list holds, and an end for input that has none
// (a device, a file without line ends).
inline constexpr std::size_t kTestListBytesMax = std::size_t{4} << 20;

// Reads a stream in bounded pieces: a line of any length costs no more than the line limit.
// Lines end in LF, CRLF or a lone CR.
// Stops after maxLines + 1 lines, so a caller with a limit learns that there was more, or after
// kTestListBytesMax bytes.
SEQLIST_EXPORT std::vector<TestListLine> ParseTestList(std::istream& in, std::size_t maxLines = 1000000);

struct TestListEntry {
    std::string name;
    std::string function;
};

// What keeps `path` from being read as an input file, in words that follow its name ("is a
// directory", "is a FIFO, not a file", "is a loop of symbolic links", "cannot be read (Permission
// denied)", "does not exist"); "" when it is a readable regular file. Asked before opening, so
// that a FIFO never blocks the program in open().
SEQLIST_EXPORT std::string InputFileProblem(const std::string& path);

struct TestListFile {
    bool opened = false;
    std::string problem; // why the file was not opened (InputFileProblem)
    std::vector<TestListEntry> entries;
    // One text per line that is not an entry, e.g. "line 7 is longer than 79 characters".
    std::vector<std::string> problems;
};

// Reads a test list file; lines with a problem are named in `problems`, nothing else is lost.
SEQLIST_EXPORT TestListFile ReadTestListFile(const std::string& path);

// Writes the entries as "name      function\n" (six blanks) through a temporary file and a
// rename, so a full disk or a crash leaves the previous list whole. A path that is a symbolic
// link is written through to its target (the link stays). Returns "" or the error.
SEQLIST_EXPORT std::string WriteTestListFile(const std::string& path,
                                             const std::vector<TestListEntry>& entries);
