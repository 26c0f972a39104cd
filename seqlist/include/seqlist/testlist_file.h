// The test list files: one entry per line, the test name, blanks or tabs, the name of the step
// function; '#' starts a comment line; anything after the second word is ignored.
#pragma once

#include <string>
#include <vector>

#include "seqlist/export.h"

struct TestListEntry {
    std::string name;
    std::string function;
};

struct TestListFile {
    bool opened = false;
    std::vector<TestListEntry> entries;
    // One text per line that is not an entry, e.g. "line 7: longer than 79 characters".
    std::vector<std::string> problems;
};

// Lines are at most this long, line end included.
inline constexpr std::size_t kTestListLineMax = 79;

// Reads a test list file. A line that is too long, holds bytes that are not text, or has fewer
// than two words is not an entry; it is named in `problems` and nothing else is lost.
SEQLIST_EXPORT TestListFile ReadTestListFile(const std::string& path);

// Writes the entries as "name      function\n" (six blanks) through a temporary file and a
// rename, so a full disk or a crash leaves the previous list whole. Returns "" or the error.
SEQLIST_EXPORT std::string WriteTestListFile(const std::string& path,
                                             const std::vector<TestListEntry>& entries);
