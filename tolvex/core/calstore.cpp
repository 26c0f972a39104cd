/*
 * Moves one calibration record between the card's EEPROM store and a calibration file through the
 * CalStoreIo page interface. Each operation first loads the last page into the page buffer, then
 * reads or writes the bytes of one page through the buffer, going page by page from page 0.
 * storeToFile reads the store before it takes the file lock, then replaces the file whole.
 * fileToStore collects the card's lines from the file and writes them to the store with a
 * terminating 0.
 */
#include "calstore.h"

#include "calfile.h"
#include "calio.h"

#include <sstream>

namespace tolcore {

namespace {

// Every store operation starts by loading the last page into the MCU's buffer, as the calibration
// station does; it leaves the buffer in a known state before bytes are read or written.
int primePageBuffer(CalStoreIo& io) {
    return io.readPage(kStorePages - 1);
}

} // namespace

int readStoreText(CalStoreIo& io, std::string& text) {
    text.clear();
    if (int r = primePageBuffer(io); r != 0) return r;
    for (int page = 0; page < kStorePages; ++page) {
        // A failed page read ends the search as no record, not with the read's own error code.
        if (io.readPage(page) != 0) return kStoreNoRecord;
        for (int i = 0; i < kPageBytes; ++i) {
            int b = io.readByte(i);
            // A negative read, or an erased byte before the 0 terminator, means there is no valid
            // record.
            if (b < 0 || b == 0xFF) return kStoreNoRecord;
            // Example: a record of 150 characters ended by 0 is refused, being shorter than
            // kStoreMinText (200).
            if (b == 0) return text.size() < kStoreMinText ? kStoreNoRecord : 0;
            text += static_cast<char>(b);
        }
    }
    // All 256 pages of 64 bytes (16384) were read without finding a 0, so there is no terminator
    // and no record.
    return kStoreNoRecord;
}

int writeStoreText(CalStoreIo& io, std::string_view text, int maxPages, int overflow) {
    std::size_t pos = 0;
    for (int page = 0; page < maxPages; ++page) {
        bool ends = false;
        for (int i = 0; i < kPageBytes; ++i, ++pos) {
            // Bytes past the text are written as 0, so the rest of the last page is zero-filled
            // after the terminator.
            int b = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
            // The page that holds the terminator is the last one written; example: for 100
            // characters, page 0 holds 0..63 and page 1 holds 64..99, with the 0 at offset 36 and
            // zeros after it.
            if (pos == text.size()) ends = true;
            if (int r = io.writeByte(i, b); r != 0) return r;
        }
        int r = io.writePage(page);
        // A text of exactly 64 characters has its terminator on page 1, so two pages are written.
        if (r != 0 || ends) return r;
    }
    // Reached only when maxPages full pages were written without reaching the terminator.
    return overflow;
}

int storeToFile(CalStoreIo& io, const std::string& localPath, int mode) {
    // The mode is compared as the character 'a' or 'w'.
    if (mode != 'a' && mode != 'w') return kStoreBadParam;
    std::string record;
    if (int r = readStoreText(io, record); r != 0) return r;
    // The lock is taken after the store is read, so reading the store never holds the file; it
    // lasts until return and covers both the read and the replace.
    const CalFileLock lock(localPath);
    std::string text;
    if (mode == 'a') {
        // The other cards' records are kept whole: a file that cannot be read is left alone.
        if (readCalFile(localPath, text) == CalRead::Unreadable) return kStoreCantOpen;
    }
    // In 'w' mode text stays empty, so the file becomes this record alone; in 'a' mode a Missing
    // file also starts empty.
    if (!replaceCalFile(localPath, withRecordAppended(std::move(text), record + "\n\n")))
        return kStoreCantCreate;
    return 0;
}

int fileToStore(CalStoreIo& io, const std::string& localPath, long cardId) {
    std::string file;
    if (readCalFile(localPath, file) != CalRead::Ok) return kStoreCantOpen;
    std::istringstream in(file);
    CalLineReader lines(in);
    std::string line;
    long id = 0;
    // Skips lines until a header carries this card's id; headers of other cards, and header lines
    // without a number, are passed over.
    do {
        if (!lines.next(line)) return kStoreNotFound;
    } while (!(calHeaderId(line, id) && id == cardId));

    std::string text;
    do {
        // Stops at the next header of a different card, or at a "card_id" line without a number;
        // further headers of the same card are copied along.
        if (line.rfind("card_id", 0) == 0 && !(calHeaderId(line, id) && id == cardId)) break;
        text += line;
        text += '\n';
        // A record the store cannot hold is refused whole rather than stored cut short.
        if (text.size() > kFileToStoreMax) return kStoreTooLong;
    } while (lines.next(line));

    // The store is touched only after the whole record is collected, so a missing or too-long
    // record leaves it unchanged.
    if (int r = primePageBuffer(io); r != 0) return r;
    // 250 pages of 64 bytes (16000) hold the 15800-character limit plus its terminator, so a text
    // that passed the size check fits.
    return writeStoreText(io, text, kFileToStorePages, kStoreTooLong);
}

int eraseStore(CalStoreIo& io) {
    if (int r = primePageBuffer(io); r != 0) return r;
    // Only page 0 is filled with 0xFF; a read of the store stops at its first 0xFF byte, so later
    // pages are never reached.
    for (int i = 0; i < kPageBytes; ++i)
        if (int r = io.writeByte(i, 0xFF); r != 0) return r;
    return io.writePage(0);
}

std::string defaultRecordText(long cardId, int type) {
    std::string t = "UNCALIBRATED\ncard_id " + std::to_string(cardId) + " type " + std::to_string(type) +
                    " calibration_date 01/21/2003\n"
                    "#This unit is UNCALIBRATED. It Contains default cal factors.\n"
                    "ad\n1.00000 42.0  1.0\n"
                    "vdc\n0.0 1.0\n0.0 1.0\n0.0 1.0\n0.0 1.0\n0.0 1.0\n"
                    "vac\n0.0\n0.0 1.0 1\n0.0 1.0 2\n0.0 1.0 3\n0.0 1.0 4\n0.0 1.0 5\n"
                    "idc\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
                    "iac\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
                    "2w-ohm\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
                    "4w-ohm\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n";
    // Type 860 and above gains the counter section; types above 860 also gain every section from
    // temp to special.
    if (type >= 860) t += "counter\n1.0\n";
    if (type > 860)
        t += "temp\n0.13\n"
             "caps\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n"
             "dac\n0 1.0\n0 1.0\n"
             "pktopk\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
             "vdc_source\n0 1.0\n"
             "vac_source\n0 1.0\n0 1.0\n"
             "dci_source\n-0.5\n0.941\n0.942\n0.943\n0.944\n0.945\n"
             "inductors\n1.0001\n1.0002\n1.0003\n1.0004\n1.0005\n1.0006\n"
             "100.001\n"
             "special\n0.01 1.01\n0.02 1.02\n0.03 1.03\n0.04 1.04\n0.05 1.05\n0.06 1.06\n0.07 1.07\n"
             "0.08 1.08\n0.09 1.09\n0.1 1.1\n";
    return t;
}

} // namespace tolcore
