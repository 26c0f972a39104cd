// Feeds arbitrary bytes to the family B calibration file parser: any input must end in a status
// code, never in a crash, a hang or unbounded memory, and a record that loads must fill the table.
#include "tpx_calfile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array kTypes{810, 820, 830};
    if (size < 2) return 0;
    const int type = kTypes[data[0] % kTypes.size()];
    const long id = data[1];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    tolcore::CalRecord record;
    if (tolcore::parseCalRecord(in, tpx::tpxCalFormat(), id, type, record) == 0) {
        tolcore::DmmCalTable table;
        tpx::fillTpxCalTable(record, table);
        (void)tolcore::calExpired(std::tm{}, record.calDate);
    }
    return 0;
}
