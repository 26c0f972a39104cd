// Reading the bench's TPXNN cards and supplying their calibration file.
#include "tpx_bench.h"

#include "bench_file.h"
#include "core/calio.h"
#include "core/paths.h"
#include "tpx_legacy_cal.h"

#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <qvpci/virtual_bus.h>
#include <sstream>

#ifdef TPXSIM_HAS_QVBENCH
#include <switchbench/bench.h>
#endif

namespace tpxsim {

namespace {

using nlohmann::json;

// The path as the driver names it; populateBench maps it onto the local calibration directory
// once, before any card's record is supplied.
constexpr const char* kCalFile = "C:\\vxcacal.dat";

// Exact, case-sensitive matches only: "Tpx" or "tpxnn" are not taken as this family, so
// readBenchDmms passes such entries over.
bool isOurFamily(const std::string& f) {
    return f == "B" || f == "b" || f == "tpx" || f == "TPX" || f == "TPXNN";
}

// Line faults OR their bits into lineErrors, so several combine; for example, "line_overrun" and
// "line_fifo" give 0x82. An unknown name returns false.
bool readFault(const std::string& n, BenchCard& card) {
    if (n == "silent_mcu")
        card.faults.silentMcu = true;
    else if (n == "wrong_ping")
        card.mcuFaults.wrongPing = true;
    else if (n == "refuse_quick")
        card.mcuFaults.refuseQuick = true;
    else if (n == "dead_scratch")
        card.faults.deadScratch = true;
    else if (n == "line_overrun")
        card.faults.lineErrors |= 0x02;
    else if (n == "line_parity")
        card.faults.lineErrors |= 0x04;
    else if (n == "line_framing")
        card.faults.lineErrors |= 0x08;
    else if (n == "line_fifo")
        card.faults.lineErrors |= 0x80;
    else
        return false;
    return true;
}

bool readEntry(const json& e, BenchCard& card, std::string& error) {
    // Read as long long so that out-of-range values reach the checks below instead of wrapping.
    // For example, a hw_word of 0x100000000 is rejected rather than turning into 0. The value -1
    // for echo is the only value below zero its check admits.
    long long id = card.config.cardId, type = card.config.type, hw = card.config.hwWord, echo = -1,
              calType = 0;
    if (!tvxsim::benchNumber(e, "card_id", id, error) || !tvxsim::benchNumber(e, "type", type, error) ||
        !tvxsim::benchNumber(e, "hw_word", hw, error) ||
        !tvxsim::benchNumber(e, "wrong_echo_at", echo, error) ||
        !tvxsim::benchNumber(e, "cal_type", calType, error))
        return false;
    // The comma expression stores the reason and then returns false, as each check below does.
    if (id < 0 || id > 0xFFFF) return error = "\"card_id\" outside 0..65535", false;
    if (type != 810 && type != 820 && type != 830)
        return error = "\"type\" is not one of 810, 820, 830", false;
    if (hw < 0 || hw > 0xFFFFFFFFLL) return error = "\"hw_word\" outside 32 bits", false;
    if (echo < -1 || echo > 255) return error = "\"wrong_echo_at\" outside 0..255", false;
    if (calType < 0 || calType > 99999) return error = "\"cal_type\" outside 0..99999", false;
    // The checks above keep every value inside its target type, so these casts keep the number
    // unchanged.
    card.config.cardId = static_cast<std::uint16_t>(id);
    card.config.type = static_cast<int>(type);
    card.config.hwWord = static_cast<std::uint32_t>(hw);
    card.faults.wrongEchoByte = static_cast<int>(echo);
    card.calType = static_cast<int>(calType);
    if (e.contains("cal_date")) {
        if (!e.at("cal_date").is_string()) return error = "\"cal_date\" is not a text", false;
        card.calDate = e.at("cal_date").get<std::string>();
        // tpxCalRecord writes the date as one word of the whitespace-separated header line, so a
        // space or line break would split that header.
        if (card.calDate.size() > 10 || card.calDate.find_first_of(" \t\r\n") != std::string::npos)
            return error = "\"cal_date\" is not MM/DD/YYYY", false;
    }
    if (e.contains("cal_file")) {
        if (!e.at("cal_file").is_boolean()) return error = "\"cal_file\" is not true or false", false;
        card.supplyCalFile = e.at("cal_file").get<bool>();
    }
    if (!tvxsim::parseInput(e, card.input, error)) return false;
    return tvxsim::readBenchFaults(
        e, [&card](const std::string& n) { return readFault(n, card); }, error);
}

// Only the first two words of each line are compared. "card_id 4400 type 830 ..." matches 4400,
// while "card_id 44000" and "type 4400" do not.
bool textHoldsCard(const std::string& text, int cardId) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        long id = -1;
        if (words >> key >> id && key == "card_id" && id == cardId) return true;
    }
    return false;
}

// Where the card measures: its entry of the bench file's DMM list (the first DMM for the demo).
std::function<double()> benchSource(int index) {
#ifdef TPXSIM_HAS_QVBENCH
    // Readings at or above kOpen become infinity, which converterValue passes on as infinity.
    // Without the bench library the function is empty, and converterInput falls back to
    // state.input.
    return [index] {
        const double r = qvbench::dmm_reading(index);
        return r >= qvbench::kOpen ? std::numeric_limits<double>::infinity() : r;
    };
#else
    (void)index;
    return {};
#endif
}

} // namespace

// Offsets are 0 and gains 1 throughout. The inductor section is six offset-gain pairs and the
// constant 0.001, the layout upgradeLegacyInductors brings older records to.
std::string tpxCalRecord(int cardId, int type, const std::string& date) {
    std::ostringstream r;
    r << "card_id " << cardId << " type " << type << " calibration_date " << date << "\n"
      << "ad\n0.0 0.0\n"
      << "vdc\n0.0 1.0\n0.0 1.0\n0.0 1.0\n0.0 1.0\n"
      << "vac\n0.0\n0.0 1.0 1\n0.0 1.0 2\n0.0 1.0 3\n0.0 1.0 4\n"
      << "idc\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
      << "iac\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
      << "2w-ohm\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
      << "4w-ohm\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n";
    // Any type above 810 gets these sections, including a cal_type such as 825, which is laid out
    // as an 820.
    if (type > 810)
        r << "counter\n1.0\n"
          << "temp\n0.13\n"
          << "caps\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n"
          << "dac\n0 1.0\n0 1.0\n"
          << "pktopk\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n"
          << "vdc_source\n0 1.0\n";
    if (type == 830)
        r << "vac_source\n0 1.0\n"
          << "dci_source\n-0.5\n0.941\n0.942\n0.943\n0.944\n0.945\n"
          << "inductors\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0 1.0\n0.001\n";
    return r.str();
}

bool supplyCalRecord(const std::string& localPath, const BenchCard& card, std::string& error) {
    if (!card.supplyCalFile) return true;
    // The lock covers the whole read, check and write, so the file is not changed between reading
    // it and replacing it.
    const tolcore::CalFileLock lock(localPath);
    std::string text;
    // The file holds other cards' records too: one that cannot be read is left as it is.
    if (tolcore::readCalFile(localPath, text) == tolcore::CalRead::Unreadable)
        return error = "cannot read the calibration file " + localPath + "; it is left as it is", false;
    // A record already present is never replaced. A false result from the upgrade means nothing
    // was changed, so nothing is written and this still succeeds.
    if (textHoldsCard(text, card.config.cardId)) {
        if (!upgradeLegacyInductors(text, card.config.cardId)) return true;
        if (!tolcore::replaceCalFile(localPath, text))
            return error = "cannot write the calibration file " + localPath, false;
        std::cerr << "qv-rlx: the virtual bench upgraded its own calibration record of card "
                  << card.config.cardId << " in " << localPath << " to the inductor pairs\n";
        return true;
    }
    // A cal_type of 0 selects the card's own type. An empty cal_date selects today.
    const std::string record =
        tpxCalRecord(card.config.cardId, card.calType ? card.calType : card.config.type,
                     card.calDate.empty() ? tvxsim::benchToday() : card.calDate);
    // The record already ends in a newline, so the extra "\n" leaves a blank line after it.
    if (!tolcore::replaceCalFile(localPath, tolcore::withRecordAppended(std::move(text), record + "\n")))
        return error = "cannot write the calibration file " + localPath, false;
    return true;
}

bool readBenchText(const std::string& text, std::vector<BenchCard>& cards, std::string& error) {
    cards.clear();
    return tvxsim::readBenchDmms(
        text, isOurFamily,
        [&cards](const json& e, int listIndex, std::string& why) {
            BenchCard c;
            // listIndex is the entry's place in the whole DMM list, so benchSource later reads
            // that same DMM.
            c.dmmIndex = listIndex;
            if (!readEntry(e, c, why)) return false;
            cards.push_back(std::move(c));
            return true;
        },
        error);
}

bool readBenchCards(const std::string& bench, std::vector<BenchCard>& cards, std::string& error) {
    cards.clear();
    // The demo card keeps every other default, including dmmIndex 0, the first DMM.
    if (bench == "demo") {
        BenchCard c;
        c.config.type = 830;
        c.config.cardId = 4400;
        cards.push_back(std::move(c));
        return true;
    }
    std::string text;
    if (!tvxsim::readBenchFile(bench, text, error)) return false;
    // The bench name is prefixed so the reason shows which file failed.
    if (!readBenchText(text, cards, error)) return error = bench + ": " + error, false;
    return true;
}

int populateBench(const std::string& bench, std::string& error) {
    std::vector<BenchCard> cards;
    // Returns -1 before any card is attached. Otherwise the count includes cards whose calibration
    // record could not be supplied.
    if (!readBenchCards(bench, cards, error)) return -1;
    const std::string calPath = tolcore::mapCalPath(kCalFile);
    for (std::size_t n = 0; n < cards.size(); ++n) {
        // The card is in the chassis whatever became of its file: the driver then names the
        // file as the fault, instead of the bench hiding the card behind "no device".
        if (std::string why; !supplyCalRecord(calPath, cards[n], why))
            std::cerr << "virtual bench: TPXNN cards: " << why << "\n";
        // An empty state makes makeTpxCard create one. The faults and input below are set on it
        // afterwards.
        std::shared_ptr<TpxMcuState> state;
        auto card = makeTpxCard(cards[n].config, state);
        // A card on the program's bench may answer for hours: it keeps no log of its commands.
        card->mcu().keepLog = false;
        card->faults = cards[n].faults;
        state->faults = cards[n].mcuFaults;
        state->inputSource = benchSource(cards[n].dmmIndex);
        // When the bench entry gives an input, state.fixed takes precedence over inputSource in
        // converterInput.
        applyInput(*card, *state, cards[n].input);
        // The card is attached only after its faults, source and input are set.
        qvpci::AttachVirtualCard(card);
    }
    return static_cast<int>(cards.size());
}

} // namespace tpxsim
