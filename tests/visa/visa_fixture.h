// The built-in VISA layer with a bench of SCPI instruments that answer at once.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "scpibench/scpibench.h"
#include "visa/visa.h"

// Bench resources of the fixture's instruments.
inline const char* const kTcpDmm = "TCPIP0::127.0.0.1::5025::SOCKET";
inline const char* const kSerialDmm = "ASRL1::INSTR";
inline const char* const kVxiDmm = "TCPIP0::127.0.0.1::inst0::INSTR";
inline const char* const kHislipDmm = "TCPIP0::127.0.0.1::hislip0::INSTR";

class VisaBench : public ::testing::Test {
protected:
    ViSession rm = VI_NULL;

    void SetUp() override;
    void TearDown() override;

    ViSession open(const std::string& resource, ViUInt32 timeoutMs = 1000);
    // Writes `command` and reads the reply (up to `count` bytes); the read status in `status`.
    std::string query(ViSession vi, const std::string& command, ViStatus* status = nullptr,
                      ViUInt32 count = 256);
    // The description of the last failure of a call.
    static std::string describe(ViStatus status);
};
