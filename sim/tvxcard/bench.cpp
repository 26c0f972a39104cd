// Reading the bench's DMM cards.
#include "bench.h"

#include "bench_file.h"

#include <fstream>
#include <sstream>

namespace tvxsim {

namespace {

using nlohmann::json;

// Family test handed to readBenchDmms; the match is exact, so only these five spellings count as
// this card family.
bool isOurFamily(const std::string& f) {
    return f == "A" || f == "a" || f == "tvx" || f == "TVX" || f == "TVX8xx";
}

// Reads the whole file as raw bytes with no terminating zero added, unlike storeText; fails only
// when the file cannot be opened.
bool readText(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Stores the text plus one zero byte, so the stored record is one byte longer than the text, and
// that byte counts toward the EEPROM size limit.
void storeText(const std::string& text, std::vector<std::uint8_t>& out) {
    out.assign(text.begin(), text.end());
    out.push_back(0);
}

bool readEntry(const json& e, const std::string& dir, BenchCard& card, std::string& error) {
    // The locals start from the card's current config (slow from 0), so a value benchNumber does
    // not change keeps that start value; all four are range-checked before any is stored in the
    // card.
    long long id = card.config.cardId, type = card.config.type, hw = card.config.hwWord, slow = 0;
    if (!benchNumber(e, "card_id", id, error) || !benchNumber(e, "type", type, error) ||
        !benchNumber(e, "hw_word", hw, error) || !benchNumber(e, "slow_answer_ms", slow, error))
        return false;
    // The comma expression sets the message and returns false in one statement.
    if (id < 0 || id > 0xFFFF) return error = "\"card_id\" outside 0..65535", false;
    if (type != 840 && type != 850 && type != 860 && type != 870 && type != 880)
        return error = "\"type\" is not one of 840, 850, 860, 870, 880", false;
    if (hw < 0 || hw > 0xFFFFFFFFLL) return error = "\"hw_word\" outside 32 bits", false;
    // The limit is ten minutes in milliseconds; for example 1500 becomes a slow answer of 1.5
    // seconds.
    if (slow < 0 || slow > 600000) return error = "\"slow_answer_ms\" outside 0..600000", false;
    card.config.cardId = static_cast<std::uint16_t>(id);
    card.config.type = static_cast<int>(type);
    card.config.hwWord = static_cast<std::uint32_t>(hw);
    card.faults.slowAnswerSeconds = static_cast<double>(slow) / 1000.0;

    // "eeprom_file" wins when both keys are present; a relative path is joined to dir, which
    // readBenchCards builds ending in '/', so "cards/a.bin" under "lab/" becomes
    // "lab/cards/a.bin".
    if (e.contains("eeprom_file")) {
        if (!e.at("eeprom_file").is_string()) return error = "\"eeprom_file\" is not a text", false;
        std::string path = e.at("eeprom_file").get<std::string>();
        if (!path.empty() && path[0] != '/') path = dir + path;
        if (!readText(path, card.config.eeprom)) return error = "cannot read " + path, false;
        if (card.config.eeprom.size() > TvxMcu::kPages * TvxMcu::kPageSize)
            return error = path + " is larger than the EEPROM", false;
    } else if (e.contains("eeprom")) {
        if (!e.at("eeprom").is_string()) return error = "\"eeprom\" is not a text", false;
        std::string text = e.at("eeprom").get<std::string>();
        // "calibrated" builds the neutral record for this entry's id and type; an empty text
        // leaves the EEPROM contents unchanged.
        if (text == "calibrated")
            storeText(calibratedRecord(static_cast<int>(id), static_cast<int>(type)), card.config.eeprom);
        else if (!text.empty())
            storeText(text, card.config.eeprom);
        if (card.config.eeprom.size() > TvxMcu::kPages * TvxMcu::kPageSize)
            return error = "\"eeprom\" is larger than the EEPROM", false;
    }
    if (!parseInput(e, card.input, error)) return false;
    // The callback sets one fault flag per known name and returns false for any name it does not
    // know.
    return readBenchFaults(
        e,
        [&card](const std::string& n) {
            if (n == "silent_mcu")
                card.faults.silentMcu = true;
            else if (n == "wrong_ping")
                card.faults.wrongPing = true;
            else if (n == "dead_scratch")
                card.faults.deadScratch = true;
            else if (n == "wrong_echo")
                card.faults.wrongEcho = true;
            else if (n == "garbage")
                card.faults.garbage = true;
            else if (n == "dead_fast_channel")
                card.faults.deadFastChannel = true;
            else
                return false;
            return true;
        },
        error);
}

} // namespace

// Neutral record: zero offsets, unit gains and the ad constants 1, 42, 1 that AdcCalibration
// starts with; temp 0.13 is the file value the driver holds as 0.52.
std::string calibratedRecord(int cardId, int type) {
    std::ostringstream r;
    r << "card_id " << cardId << " type " << type << " calibration_date " << benchToday() << "\n"
      << "#Virtual bench card: neutral calibration factors.\n"
      << "ad\n1.00000 42.0  1.0\n"
      << "vdc\n0.0 1.0\n0.0 1.0\n0.0 1.0\n0.0 1.0\n0.0 1.0\n"
      << "vac\n0.0\n0.0 1.0 1\n0.0 1.0 2\n0.0 1.0 3\n0.0 1.0 4\n0.0 1.0 5\n"
      << "idc\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
      << "iac\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
      << "2w-ohm\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
      << "4w-ohm\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n";
    // Sections grow with type: 860 and up get counter, 870 and 880 add temp through vdc_source,
    // and only 880 gets the source and inductor sections.
    if (type >= 860) r << "counter\n1.0\n";
    if (type > 860)
        r << "temp\n0.13\n"
          << "caps\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n"
          << "dac\n0 1.0\n0 1.0\n"
          << "pktopk\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
          << "vdc_source\n0 1.0\n";
    if (type == 880)
        r << "vac_source\n0 1.0\n0 1.0\n"
          << "dci_source\n-0.5\n0.941\n0.942\n0.943\n0.944\n0.945\n"
          << "inductors\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n100.001\n";
    return r.str();
}

bool readBenchCards(const std::string& bench, std::vector<BenchCard>& cards, std::string& error) {
    cards.clear();
    // "demo" reads no file and gives one calibrated type-880 card with id 4660.
    if (bench == "demo") {
        BenchCard c;
        c.config.type = 880;
        c.config.cardId = 4660;
        storeText(calibratedRecord(4660, 880), c.config.eeprom);
        cards.push_back(std::move(c));
        return true;
    }
    std::string text;
    if (!readBenchFile(bench, text, error)) return false;
    // For "lab/bench.json" cut is 3 and dir is "lab/"; with no slash, dir is empty and relative
    // EEPROM paths are taken as given.
    auto cut = bench.find_last_of('/');
    if (!readBenchText(text, cut == std::string::npos ? std::string() : bench.substr(0, cut + 1), cards,
                       error))
        return error = bench + ": " + error, false;
    return true;
}

bool readBenchText(const std::string& text, const std::string& dir, std::vector<BenchCard>& cards,
                   std::string& error) {
    // On a failing entry, cards keeps the entries read before it.
    cards.clear();
    return readBenchDmms(
        text, isOurFamily,
        [&](const json& e, int, std::string& why) {
            BenchCard c;
            if (!readEntry(e, dir, c, why)) return false;
            cards.push_back(std::move(c));
            return true;
        },
        error);
}

int populateBench(const std::string& bench, std::string& error) {
    std::vector<BenchCard> cards;
    // Returns the number of cards attached, or -1 with error set; each card gets its faults and
    // input before it is attached.
    if (!readBenchCards(bench, cards, error)) return -1;
    for (auto& c : cards) {
        auto card = std::make_shared<TvxCard>(c.config);
        // A card on the program's bench may answer for hours: it keeps no log of its commands.
        card->mcu().keepLog = false;
        card->faults = c.faults;
        applyInput(*card, c.input);
        qvpci::AttachVirtualCard(card);
    }
    return static_cast<int>(cards.size());
}

} // namespace tvxsim
