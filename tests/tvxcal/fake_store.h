// An EEPROM of 256 pages behind a page buffer, as the card's MCU presents it.
#pragma once

#include "calstore.h"

#include <array>
#include <cstdint>
#include <string>

struct FakeStore : tolcore::CalStoreIo {
    std::array<std::uint8_t, tolcore::kStorePages * tolcore::kPageBytes> eeprom{};
    std::array<std::uint8_t, tolcore::kPageBytes> buffer{};
    int failWritePage = -1; // page whose write fails with -24
    int pageWrites = 0;

    FakeStore() { eeprom.fill(0xFF); }

    int readPage(int page) override {
        for (int i = 0; i < tolcore::kPageBytes; ++i)
            buffer[i] = eeprom[page * tolcore::kPageBytes + i];
        return 0;
    }
    int writePage(int page) override {
        if (page == failWritePage) return -24;
        ++pageWrites;
        for (int i = 0; i < tolcore::kPageBytes; ++i)
            eeprom[page * tolcore::kPageBytes + i] = buffer[i];
        return 0;
    }
    int readByte(int offset) override { return buffer[offset]; }
    int writeByte(int offset, int value) override {
        buffer[offset] = static_cast<std::uint8_t>(value);
        return 0;
    }
    // Puts `text` and its terminator straight into the EEPROM.
    void put(const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            eeprom[i] = i < text.size() ? text[i] : 0;
    }
};
