// Feeds arbitrary bytes to the calibration file parser and to the store reader: any input must end
// in a status code, never in a crash, a hang or unbounded memory.
#include "calstore.h"
#include "caltable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The store as bytes of the input, all 0xFF beyond it.
struct BytesStore : tolcore::CalStoreIo {
    std::string bytes;
    int page = 0;
    int readPage(int p) override {
        page = p;
        return 0;
    }
    int writePage(int) override { return 0; }
    int readByte(int offset) override {
        std::size_t at =
            static_cast<std::size_t>(page) * tolcore::kPageBytes + static_cast<std::size_t>(offset);
        return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0xFF;
    }
    int writeByte(int, int) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array kTypes{840, 850, 860, 870, 880};
    if (size < 2) return 0;
    const int type = kTypes[data[0] % kTypes.size()];
    const long id = data[1];
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::istringstream in(text);
    tolcore::CalRecord record;
    if (tolcore::parseCalRecord(in, tolcore::tvxCalFormat(), id, type, record) == 0) {
        tolcore::DmmCalTable table;
        tolcore::fillCalTable(record, type, true, table);
        (void)tolcore::calExpired(std::tm{}, record.calDate);
    }
    BytesStore store;
    store.bytes = std::move(text);
    std::string stored;
    (void)tolcore::readStoreText(store, stored);
    return 0;
}
