// The calibration store: the card's EEPROM of 256 pages of 64 bytes, reached through the MCU's
// page buffer, holding one record as text from page 0 byte 0 on, ended by a byte 0. An erased
// byte reads 0xFF. The store and the calibration file trade records through these operations.
#pragma once

#include <string>
#include <string_view>

namespace tolcore {

constexpr int kStorePages = 256;
constexpr int kPageBytes = 64;
constexpr std::size_t kStoreMinText = 200;     // a shorter text is no record
constexpr std::size_t kFileToStoreMax = 15800; // longest record copied from a file
constexpr int kFileToStorePages = 250;

// Status codes of the store operations.
enum StoreStatus {
    kStoreNoRecord = -26,   // the store holds no record
    kStoreCantCreate = -27, // the file cannot be created or written
    kStoreCantOpen = -28,   // the file cannot be opened
    kStoreTooLong = -29,    // the record does not fit the store
    kStoreNotFound = -9,    // the file holds no record of the card
    kStoreBadParam = 110,
};

// Page access of one card (bank 1 of the MCU page buffer). Each returns 0 or a negative code;
// readByte returns the byte value 0..255.
class CalStoreIo {
public:
    virtual ~CalStoreIo() = default;
    virtual int readPage(int page) = 0;  // EEPROM page -> page buffer
    virtual int writePage(int page) = 0; // page buffer -> EEPROM page
    virtual int readByte(int offset) = 0;
    virtual int writeByte(int offset, int value) = 0;
};

// The record text of the store, or kStoreNoRecord / the error of the first page read.
int readStoreText(CalStoreIo& io, std::string& text);

// Writes `text` and its terminating 0 from page 0 on; stops with the error of a failed write, or
// with `overflow` when the text needs more than `maxPages` pages.
int writeStoreText(CalStoreIo& io, std::string_view text, int maxPages, int overflow);

// Appends ('a') or writes ('w') the store's record to the (local) file, followed by a blank line.
// The store is read first, so a store without a record leaves an existing file untouched. The
// file is replaced whole (calio.h); appending to a file that exists but cannot be read gives
// kStoreCantOpen and leaves it as it is.
int storeToFile(CalStoreIo& io, const std::string& localPath, int mode);

// Copies the card's record (and records of the same card that directly follow it) from the
// file into the store.
int fileToStore(CalStoreIo& io, const std::string& localPath, long cardId);

// Marks the store empty (page 0 all 0xFF).
int eraseStore(CalStoreIo& io);

// The record an uncalibrated card gets: neutral factors, dated 01/21/2003.
std::string defaultRecordText(long cardId, int type);

} // namespace tolcore
