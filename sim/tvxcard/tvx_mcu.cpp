// The MCU firmware: command parser and the base command set.
#include "tvx_mcu.h"
#include "tvx_card.h"

#include <algorithm>

namespace tvxsim {

namespace {

// Status byte answers.
constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kRefused = 1;

} // namespace

// The EEPROM starts erased, every byte 0xFF. Registering a command byte again replaces its entry,
// since the table keeps one handler per byte.
TvxMcu::TvxMcu(TvxCard& card) : card_(card) {
    eeprom.fill(0xFF);
    installBaseCommands();
}

void TvxMcu::registerCommand(std::uint8_t command, int paramBytes, CommandHandler handler) {
    commands_[command] = Command{paramBytes, std::move(handler)};
}

// Bytes are parsed one at a time. Between commands, a byte with no table entry is dropped and a
// known one opens a command. Inside a command every byte is a parameter, even one that names a
// command. A command with no parameters dispatches on its own byte; 'Y' dispatches on the eighth
// byte after it. With silentMcu set, bytes are dropped before any state changes, so a
// half-received command stays open until the fault is cleared.
void TvxMcu::receive(std::uint8_t byte, double at) {
    if (card_.faults.silentMcu) return;
    now_ = at;
    if (!inCommand_) {
        auto it = commands_.find(byte);
        if (it == commands_.end()) return;
        inCommand_ = true;
        current_ = byte;
        params_.clear();
    } else {
        params_.push_back(byte);
    }
    if (static_cast<int>(params_.size()) >= commands_[current_].paramBytes) dispatch();
}

void TvxMcu::dispatch() {
    inCommand_ = false;
    if (keepLog) log.push_back({current_, params_});
    auto handler = commands_[current_].handler; // a handler may re-register commands
    handler(*this, params_);
}

void TvxMcu::reply(std::initializer_list<std::uint8_t> bytes) {
    reply(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

void TvxMcu::reply(std::span<const std::uint8_t> bytes) {
    // Answers queue one behind the other. The first byte follows the processing time and any
    // slowAnswerSeconds, but never comes before the previous answer's last byte. Each byte adds
    // one character time. With now 0, 50e-6 processing and a 1 ms character, a ping's three bytes
    // are ready at 1.05, 2.05 and 3.05 ms.
    double at = std::max(now_ + processingSeconds + card_.faults.slowAnswerSeconds, answerFreeAt_);
    for (auto b : bytes) {
        at += card_.charTime();
        // The filter sees each byte first. Garbage then overrides its result with bits 16-23 of a
        // linear congruential state that wraps modulo 2^32 and carries over from answer to answer.
        if (card_.faults.answerFilter) b = card_.faults.answerFilter(b);
        if (card_.faults.garbage) {
            noise_ = noise_ * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(noise_ >> 16);
        }
        card_.deliver(b, at);
    }
    answerFreeAt_ = at;
}

void TvxMcu::fastWord(std::uint16_t word, double delaySeconds) {
    card_.deliverFast(word, now_ + delaySeconds);
}

// A request while silent or outside fast mode gets nothing. Otherwise the next source word, or 0
// when no source is set, follows 20 microseconds later through fastWord's default delay.
void TvxMcu::wordRequested(double at) {
    if (card_.faults.silentMcu || !fastMode_) return;
    now_ = at;
    fastWord(fastSource_ ? fastSource_(*this) : 0);
}

// Only '0'-'9' and 'A'-'F' count, so "3F" gives 63 and "3f" gives -1; a pair running past the end
// also gives -1.
int TvxMcu::hexByte(std::span<const std::uint8_t> params, std::size_t i) {
    auto digit = [](std::uint8_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (i + 1 >= params.size()) return -1;
    int hi = digit(params[i]), lo = digit(params[i + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

void TvxMcu::installBaseCommands() {
    using P = std::span<const std::uint8_t>;
    // A setting taking one raw byte from a set of allowed values.
    auto rawSetting = [this](std::uint8_t command, int TvxMcu::*field,
                             std::initializer_list<std::uint8_t> allowed) {
        // The allowed list is copied because an initializer_list's elements do not outlive the
        // call, while the handler stays in the table. The raw byte is stored, so 'o' '3' sets
        // input to 0x33, not 3.
        std::vector<std::uint8_t> ok(allowed);
        registerCommand(command, 1, [field, ok](TvxMcu& m, P p) {
            bool valid = std::find(ok.begin(), ok.end(), p[0]) != ok.end();
            if (valid) m.*field = p[0];
            m.reply({valid ? kDone : kRefused});
        });
    };

    registerCommand('p', 0, [](TvxMcu& m, P) {
        m.reply({0x55, 0xAA, m.card().faults.wrongPing ? std::uint8_t{0x7E} : std::uint8_t{0x7F}});
    });
    registerCommand('V', 0, [](TvxMcu& m, P) {
        m.reply({m.version, static_cast<std::uint8_t>(m.version & 0x7F)});
    });
    registerCommand(0x03, 0, [](TvxMcu& m, P) { m.reply({kDone}); });
    registerCommand(0x04, 0, [](TvxMcu& m, P) { m.reply({kDone}); });
    // Eight upper-case digits, most significant byte first: "0000ABCD" gives 0x0000ABCD. A bad
    // pair refuses before configWord is assigned, so it keeps its old value.
    registerCommand('Y', 8, [](TvxMcu& m, P p) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 8; i += 2) {
            int b = hexByte(p, i);
            if (b < 0) return m.reply({kRefused});
            word = word << 8 | static_cast<std::uint32_t>(b);
        }
        m.configWord = word;
        m.reply({kDone});
    });
    registerCommand('Z', 1, [](TvxMcu& m, P p) {
        // The parameter is a raw binary byte, 5 to 24, not ASCII digits.
        bool valid = p[0] >= 5 && p[0] <= 24;
        if (valid) m.selectedConfig = p[0];
        m.reply({valid ? kDone : kRefused});
    });
    registerCommand('I', 2, [](TvxMcu& m, P p) {
        int v = hexByte(p, 0);
        if (v >= 0) m.adMode = v;
        m.reply({v >= 0 ? kDone : kRefused});
    });
    rawSetting('o', &TvxMcu::input, {'0', '1', '2', '3', '4', '5', '6', '7'});
    rawSetting('k', &TvxMcu::hiLo, {'H', 'L'});
    rawSetting('n', &TvxMcu::gainStep, {'0', '1', '2', '3'});
    rawSetting('G', &TvxMcu::gain, {'H', 'L'});
    rawSetting('c', &TvxMcu::counterRange, {'0', '1', '2', '3', '4', '5', '6', '7'});
    registerCommand('P', 0, [](TvxMcu& m, P) { m.reply({kDone, kDone}); });
    registerCommand(',', 0, [](TvxMcu& m, P) { m.reply({kDone}); });
    registerCommand('s', 0, [](TvxMcu& m, P) {
        m.internalSource = true;
        m.reply({kDone});
    });
    registerCommand('x', 0, [](TvxMcu& m, P) {
        m.internalSource = false;
        m.reply({kDone});
    });
    registerCommand('D', 1, [](TvxMcu& m, P p) {
        bool valid = p[0] == '0' || p[0] == '1';
        if (valid) m.dcSource = p[0] == '1';
        m.reply({valid ? kDone : kRefused});
    });
    registerCommand('L', 4, [](TvxMcu& m, P p) {
        int hi = hexByte(p, 0), lo = hexByte(p, 2);
        bool valid = hi >= 0 && lo >= 0;
        // The four digits form a signed 16-bit code: "FFFF" gives -1 and "8000" gives -32768.
        if (valid) m.sourceLevel = static_cast<std::int16_t>(hi << 8 | lo);
        m.reply({valid ? kDone : kRefused});
    });

    // EEPROM pages and the page buffer.
    registerCommand('-', 2, [](TvxMcu& m, P p) {
        // Pages 00-FF times 64 stay inside the 16384-byte EEPROM. Only bytes 0-63 of bank 1 are
        // overwritten.
        int page = hexByte(p, 0);
        if (page < 0) return m.reply({kRefused});
        std::copy_n(m.eeprom.begin() + page * kPageSize, kPageSize, m.pageBuffer[1].begin());
        m.reply({kDone});
    });
    registerCommand('+', 2, [](TvxMcu& m, P p) {
        int page = hexByte(p, 0);
        if (page < 0) return m.reply({kRefused});
        std::copy_n(m.pageBuffer[1].begin(), kPageSize, m.eeprom.begin() + page * kPageSize);
        m.now_ += m.pageWriteSeconds; // the status comes when the page is programmed
        m.reply({kDone});
    });
    registerCommand('[', 6, [](TvxMcu& m, P p) {
        int bank = hexByte(p, 0), offset = hexByte(p, 2), value = hexByte(p, 4);
        // Offsets run 00-FF across the whole 256-byte bank, wider than one page.
        if (bank < 0 || bank >= kBanks || offset < 0 || value < 0) return m.reply({kRefused});
        m.pageBuffer[static_cast<std::size_t>(bank)][static_cast<std::size_t>(offset)] =
            static_cast<std::uint8_t>(value);
        m.reply({kDone});
    });
    registerCommand(']', 4, [](TvxMcu& m, P p) {
        int bank = hexByte(p, 0), offset = hexByte(p, 2);
        if (bank < 0 || bank >= kBanks || offset < 0) return m.reply({0x80, 0x01}); // a pair that disagrees
        std::uint8_t v = m.pageBuffer[static_cast<std::size_t>(bank)][static_cast<std::size_t>(offset)];
        // The second byte repeats the first with bit 7 cleared. The refusal pair above (0x80,
        // 0x01) can never match that rule.
        m.reply({v, static_cast<std::uint8_t>(v & 0x7F)});
    });

    // The fast channel.
    registerCommand('l', 4, [](TvxMcu& m, P p) {
        // One word goes to the fast channel with no UART answer. With bad digits nothing happens
        // at all.
        int hi = hexByte(p, 0), lo = hexByte(p, 2);
        if (hi >= 0 && lo >= 0) m.fastWord(static_cast<std::uint16_t>(hi << 8 | lo));
    });
    // '!' and '~' both enter fast mode without a UART answer. Words the card still holds are
    // dropped before the first one is queued.
    auto enter = [](TvxMcu& m, P) {
        m.fastMode_ = true;
        m.card().clearFast(); // the first reading is the next word the host sees
        m.fastWord(m.fastSource_ ? m.fastSource_(m) : 0);
    };
    registerCommand('!', 0, enter);
    registerCommand('~', 0, enter);
    // 0x00 ends fast mode only as a command byte; inside another command it is an ordinary
    // parameter.
    registerCommand(0x00, 0, [](TvxMcu& m, P) {
        m.fastMode_ = false;
        m.card().clearFast();
        m.reply({0x90, 0x00});
    });
    // Queued fast words are dropped, but fast mode stays on.
    registerCommand('0', 0, [](TvxMcu& m, P) {
        m.card().clearFast();
        m.reply({kDone, kDone});
    });
}

} // namespace tvxsim
