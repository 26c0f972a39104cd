// The measurement MCU of the card model: it takes the bytes the host sends through the UART, parses
// commands and answers them, keeps the EEPROM (256 pages of 64 bytes) and its page buffer, and feeds
// the fast guard-crossing channel.
//
// Extending the firmware: the command table is open. registerCommand(byte, parameter bytes, handler)
// adds or replaces a command; the handler gets the parameter bytes and answers with reply() (UART
// bytes) or fastWord() (fast channel). Further parts of the card (the A/D converter, for one) live in
// their own files and install their commands, and their fast-mode word source with setFastSource(),
// from a function registered with registerCardExtension(): every card built afterwards runs it at the
// end of its construction. The card model is an object library, so such a file only has to be in
// sim/tvxcard/ and register itself from a static initializer:
//     static const bool installed = tvxsim::registerCardExtension(&installAdc);
//
// A command byte without a handler is ignored, like noise on the line: the host sees no answer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace tvxsim {

class TvxCard;
class TvxMcu;

using CommandHandler = std::function<void(TvxMcu& mcu, std::span<const std::uint8_t> params)>;
using CardExtension = void (*)(TvxCard& card);

// Adds an extension run on every card built afterwards; returns true (for static initializers).
bool registerCardExtension(CardExtension extension);

class TvxMcu {
public:
    static constexpr int kPages = 256;
    static constexpr int kPageSize = 64;
    static constexpr int kBanks = 4;

    explicit TvxMcu(TvxCard& card);

    void registerCommand(std::uint8_t command, int paramBytes, CommandHandler handler);
    // A byte from the host has arrived at the given time.
    void receive(std::uint8_t byte, double at);

    // For handlers: answer bytes on the UART (after the processing time, one character time apart),
    // and words on the fast channel.
    void reply(std::initializer_list<std::uint8_t> bytes);
    void reply(std::span<const std::uint8_t> bytes);
    void fastWord(std::uint16_t word, double delaySeconds = 20e-6);
    // The time the command being handled arrived.
    double now() const { return now_; }
    // The command being handled keeps the MCU busy this long before it answers (a conversion).
    void busyFor(double seconds) { now_ += seconds; }
    TvxCard& card() { return card_; }

    // Two hex digits at params[i], or -1 when they are not upper-case hex.
    static int hexByte(std::span<const std::uint8_t> params, std::size_t i);

    // Fast mode: while it is on, each word request of the host gets the next word of the source.
    void setFastSource(std::function<std::uint16_t(TvxMcu&)> source) { fastSource_ = std::move(source); }
    bool fastMode() const { return fastMode_; }
    // The host pulsed the word request line.
    void wordRequested(double at);

    // State the commands set, for tests and for extensions.
    std::array<std::uint8_t, kPages * kPageSize> eeprom{};
    std::array<std::array<std::uint8_t, 256>, kBanks> pageBuffer{};
    std::uint32_t configWord = 0;
    int selectedConfig = 0;                              // 'Z'
    int adMode = -1;                                     // 'I'
    int input = -1, hiLo = -1, gainStep = -1, gain = -1; // 'o', 'k', 'n', 'G'
    bool internalSource = false, dcSource = false;
    bool ohmsCurrentOff = false; // 'O' '0': the ohms current switched off (offset-compensated ohms)
    bool rtdExcitation = false;  // 'O' 'R': RTD excitation on, until another input is selected
    int counterRange = -1;
    int sourceLevel = 0; // signed DAC code
    std::uint8_t version = 0x15;
    double processingSeconds = 50e-6;
    double pageWriteSeconds = 5e-3;
    // Commands seen, in order, with their parameters (tests count them).
    struct Seen {
        std::uint8_t command;
        std::vector<std::uint8_t> params;
    };
    std::vector<Seen> log;
    bool keepLog = true;

private:
    void installBaseCommands();
    void dispatch();

    TvxCard& card_;
    struct Command {
        int paramBytes;
        CommandHandler handler;
    };
    std::map<std::uint8_t, Command> commands_;
    bool inCommand_ = false;
    std::uint8_t current_ = 0;
    std::vector<std::uint8_t> params_;
    double now_ = 0.0;
    double answerFreeAt_ = 0.0;
    bool fastMode_ = false;
    std::function<std::uint16_t(TvxMcu&)> fastSource_;
    std::uint32_t noise_ = 0x12345678;
};

} // namespace tvxsim
