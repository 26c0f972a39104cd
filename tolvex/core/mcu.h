// The MCU command set. Every command first leaves fast mode when it is on. A command answers a status
// byte (0 = done) unless noted; a non-zero status flushes the receiver so that a stray answer cannot
// shift later exchanges. Setting commands compare the value with the card's cache and send nothing
// when it is the same; a refused or failed setting forgets the cache, so the next one is sent.
#pragma once

#include <cstdint>
#include <span>

namespace tolcore {

// Command bytes. Those marked "ours" are not fixed by the card's documented command set; the card
// model answers them the same way.
namespace cmd {
inline constexpr std::uint8_t kPing = 'p';
inline constexpr std::uint8_t kVersion = 'V';
inline constexpr std::uint8_t kQuickCheck = 0x03;
inline constexpr std::uint8_t kRecover = 0x04;
inline constexpr std::uint8_t kConfig = 'Y';       // 32-bit word as 8 hex digits
inline constexpr std::uint8_t kSelectConfig = 'Z'; // raw configuration number 5..24
inline constexpr std::uint8_t kAdMode = 'I';       // 2 hex digits
inline constexpr std::uint8_t kInput = 'o';        // raw '0'..'7'
inline constexpr std::uint8_t kHiLo = 'k';         // raw 'H' / 'L'
inline constexpr std::uint8_t kGainStep = 'n';     // raw '0'..'3'
inline constexpr std::uint8_t kGain = 'G';         // raw byte
inline constexpr std::uint8_t kCounterStart = 'P'; // answers two bytes
inline constexpr std::uint8_t kClearBuffer = ',';
inline constexpr std::uint8_t kSourceOn = 's'; // internal source
inline constexpr std::uint8_t kSourceOff = 'x';
inline constexpr std::uint8_t kPageWrite = '+';   // page as 2 hex digits
inline constexpr std::uint8_t kPageRead = '-';    // page as 2 hex digits
inline constexpr std::uint8_t kBufferWrite = '['; // bank, offset, value as 2 hex digits each
inline constexpr std::uint8_t kBufferRead = ']';  // bank, offset; answers value, value & 0x7F
inline constexpr std::uint8_t kFastEcho = 'l';    // word as 4 hex digits, answered on the fast channel
inline constexpr std::uint8_t kFastEnter = '!';
inline constexpr std::uint8_t kFastEnterShort = '~'; // at aperture code 30
inline constexpr std::uint8_t kFastLeave = 0x00;     // answers 0x90, 0x00
inline constexpr std::uint8_t kFastAbandon = '0';    // answers two bytes
inline constexpr std::uint8_t kCounterRange = 'c';   // ours: raw '0'..'7'
inline constexpr std::uint8_t kDcSource = 'D';       // ours: raw '0' off / '1' on
inline constexpr std::uint8_t kSourceLevel = 'L';    // ours: signed 16-bit DAC code as 4 hex digits
} // namespace cmd

// One exchange: leaves fast mode, sends the command, its raw parameter bytes, then the hex-sent ones.
// Returns 0 when sent, or the send error.
int mcuCommand(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw = {},
               std::span<const std::uint8_t> hex = {});
// mcuCommand, then one status byte: returns the status (0..255) or a link error; a non-zero status
// flushes the receiver.
int mcuCommandStatus(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw = {},
                     std::span<const std::uint8_t> hex = {});

// Guard firmware version: 'V' answers the version and the same with bit 7 cleared. Returns the version,
// codes.mcuFail when the two disagree, or a link error.
int mcuVersion(int nDmm);
int mcuQuickCheck(int nDmm);                    // 0x03: 0 or codes.ioError
int mcuRecover(int nDmm);                       // 0x04: a non-zero status repeats the UART set-up
int mcuSetConfig(int nDmm, std::uint32_t word); // 'Y' (cached in mcuConfig): 0 or codes.mcuFail
int mcuSelectConfig(int nDmm, int number);      // 'Z' 5..24: 0, codes.settingRefused, paramError
int mcuSetAdMode(int nDmm, int value);          // 'I' (cached): 0 or codes.mcuFail
int mcuSetInput(int nDmm, char selector);       // 'o' '0'..'7' (cached): 0 or codes.settingRefused
int mcuSetHiLo(int nDmm, char setting);         // 'k' 'H'/'L' (cached)
int mcuSetGainStep(int nDmm, char step);        // 'n' '0'..'3' (cached)
int mcuSetGain(int nDmm, char setting);         // 'G' (cached); refused -> 0x04 recovery, settingRefused
int mcuCounterStart(int nDmm);                  // 'P': 0, or codes.mcuFail when the first byte is not 0
int mcuClearBuffer(int nDmm);                   // ',': 0 or codes.mcuFail
int mcuInternalSource(int nDmm, bool on);       // 's' / 'x'
int mcuSetCounterRange(int nDmm, int range);    // 0..7, else paramError
int mcuDcSource(int nDmm, bool on);
int mcuSetSourceLevel(int nDmm, double volts); // DAC code = volts / 10 V full scale * 32767

// EEPROM page buffer and pages (pages 0..255, banks 0..3, offsets and values 0..255; anything else
// returns codes.paramError before a byte is sent).
int mcuPageRead(int nDmm, int page);  // '-': EEPROM page -> page buffer; 0 or codes.hwError
int mcuPageWrite(int nDmm, int page); // '+': page buffer -> EEPROM page; 0 or codes.hwError
int mcuBufferWrite(int nDmm, int bank, int offset, int value); // '[': 0 or codes.mcuFail
int mcuBufferRead(int nDmm, int bank, int offset);             // ']': the byte, or codes.hwError

} // namespace tolcore
