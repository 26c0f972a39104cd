// Loading a slot's calibration record and moving records between the file and the card's store.
#pragma once

#include <string>

namespace tvx {

// Loads the slot's record from the (local) calibration file: 0, -28 when the file does not open,
// -9, -20 or -6. On success the table and calDate are replaced, the slot is initialised and the
// current function-range takes the new constants; on failure nothing changes. `missing` tells a
// file that is not there (-28, and the store may create it) from one that exists but cannot be
// read (-28, and it must be left as it is).
int loadCalRecord(int nDmm, const std::string& localPath, bool* missing = nullptr);

// The store operations on an open card (the file path already mapped).
int storeToFile(int nDmm, const std::string& localPath, int mode);
int writeDefaultRecord(int nDmm);

} // namespace tvx
