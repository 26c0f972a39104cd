// Where the calibration file and the marker file live on this system. Callers pass the names
// the drivers always used ("C:\\tvxcal.dat", "C:\\VXCASUP.DAT"); such a drive path is placed in
// the calibration directory. A path without drive letter or backslash is used as given.
#pragma once

#include <string>

namespace tolcore {

// The calibration directory: $QVRLX_CAL_DIR, else $XDG_DATA_HOME/qv-rlx/cal, else
// ~/.local/share/qv-rlx/cal.
std::string calDirectory();

// Maps a caller's path to a local one: "C:\\sub\\name.dat" -> <calDirectory>/sub/name.dat.
// Components "." and ".." of a drive path are dropped, so it stays inside the directory.
std::string mapCalPath(const char* path);

// Creates the directory that will hold `file` (and its parents); true when it exists afterwards.
bool makeParentDirectory(const std::string& file);

// True when the mapped path names an existing file.
bool calFileExists(const char* path);

} // namespace tolcore
