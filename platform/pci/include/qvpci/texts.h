// The diagnostic texts of card search and claim, as the drivers show them in their open-card box.
#pragma once

namespace qvpci::text {

inline constexpr const char* kOpenFailed = "Failed opening WinDriver device\n";
inline constexpr const char* kBadVersion = "Incorrect WinDriver version\n";
inline constexpr const char* kNoCards = "no cards found\n";
inline constexpr const char* kCardNotFound = "Could not find PCI card\n";
inline constexpr const char* kOutOfRange = "Card out of range of available cards\n";
inline constexpr const char* kLockFailed = "Failed locking device\n";
inline constexpr const char* kMissingItems =
    "Card does not have all items expected for the PCI controller.\n";
// Our own addition for the libpciaccess backend: port access is a privilege of root.
inline constexpr const char* kNeedsRoot =
    "Access to the card's I/O ports needs root privileges (run the program as root).\n";

} // namespace qvpci::text
