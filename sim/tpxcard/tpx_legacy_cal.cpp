#include "tpx_legacy_cal.h"

#include "core/calfile.h"
#include "tpx_calfile.h"

#include <sstream>
#include <string_view>
#include <vector>

namespace tpxsim {

namespace {

constexpr int kLegacyRanges = 6;

// Offsets of the starts of the text's lines.
std::vector<std::size_t> lineStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return starts;
}

std::string_view lineAt(const std::string& text, std::size_t start) {
    std::string_view line(text);
    line = line.substr(start, line.substr(start).find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// One number and nothing else on the line.
bool singleValue(std::string_view line) {
    std::istringstream in{std::string(line)};
    double value = 0;
    std::string rest;
    return in >> value && !(in >> rest);
}

// 0 when the family reads the card's record, else its error code.
int parseResult(const std::string& text, long cardId, long type) {
    std::istringstream in(text);
    tolcore::CalRecord record;
    return tolcore::parseCalRecord(in, tpx::tpxCalFormat(), cardId, static_cast<int>(type), record);
}

} // namespace

bool upgradeLegacyInductors(std::string& text, long cardId) {
    const std::vector<std::size_t> starts = lineStarts(text);
    std::size_t n = 0;
    long id = -1;
    while (n < starts.size() && !(tolcore::calHeaderId(lineAt(text, starts[n]), id) && id == cardId))
        ++n;
    if (n == starts.size()) return false;
    // The record is read as of the type its header names: a type the card does not have is the
    // driver's to report, not a layout to mend.
    std::istringstream header{std::string(lineAt(text, starts[n]))};
    std::string word;
    long type = 0;
    if (!(header >> word >> id >> word >> type) || word != "type") return false;
    if (parseResult(text, cardId, type) != tpx::tpxCalFormat().errBadRecord) return false;

    std::size_t keyword = n + 1;
    while (keyword < starts.size() && lineAt(text, starts[keyword]) != "inductors" &&
           !tolcore::calHeaderId(lineAt(text, starts[keyword]), id))
        ++keyword;
    if (keyword + kLegacyRanges + 1 >= starts.size() || lineAt(text, starts[keyword]) != "inductors")
        return false;
    for (std::size_t v = keyword + 1; v <= keyword + kLegacyRanges + 1; ++v)
        if (!singleValue(lineAt(text, starts[v]))) return false;

    std::string upgraded = text;
    // From the last line back, so the earlier offsets still hold.
    for (std::size_t v = keyword + kLegacyRanges; v > keyword; --v)
        upgraded.insert(starts[v], "0 ");
    if (parseResult(upgraded, cardId, type) != 0) return false;
    text = std::move(upgraded);
    return true;
}

} // namespace tpxsim
