/*
 * Parses a text calibration file. It finds the record whose card_id header matches the card,
 * checks its type, keeps its date text, then reads a format-defined series of keyword sections,
 * each followed by lines of numbers. CalLineReader supplies the lines and counts each line's full
 * length even past what it keeps. RecordReader walks the sections with it, and parseCalRecord
 * drives both, writing the output unless a section fails. Two helpers judge the stored date text
 * against a '*' mark and against today's month and year.
 */
#include "calfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tolcore {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits on spaces and tabs only; runs of blanks give no empty tokens, and an all-blank line gives
// none.
std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A decimal number and nothing else: no "nan", "inf", hexadecimal or trailing characters, and
// within the range a calibration value can take.
bool readNumber(std::string_view token, double& value) {
    // The length cap and the character set reject text that strtod would also accept, such as
    // "inf", "nan" or hexadecimal, before any conversion.
    if (token.empty() || token.size() > 64) return false;
    for (char c : token)
        if (!std::strchr("0123456789+-.eE", c)) return false;
    std::string text(token);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    return std::isfinite(value) && std::fabs(value) <= kCalValueLimit;
}

bool readInteger(std::string_view token, long& value) {
    if (token.empty() || token.size() > 18) return false;
    std::string text(token);
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The whole token must convert: "12a" fails.
    return end == text.c_str() + text.size();
}

// Leading decimal digits as a number, as the dates have always been read; no digits is 0.
int leadingNumber(std::string_view s) {
    int v = 0;
    // Reads at most six digits and stops at the first non-digit. For "03/15/2021" this gives 3,
    // and for the text from position 6 on it gives 2021.
    for (std::size_t i = 0; i < s.size() && i < 6 && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

class RecordReader {
public:
    RecordReader(CalLineReader& lines, const CalFormat& format) : lines_(lines), format_(format) {}

    // Reads the section's keyword line (skipping comments where allowed) and its values.
    // 1: read; 0: optional section absent (the record ends here); <0: error.
    int section(const CalFileSection& s, std::vector<double>& values) {
        std::string line;
        // Lines starting with '#' are skipped only where the section allows it; an empty line is
        // not a comment and ends the skipping.
        do {
            if (!lines_.next(line)) return s.optional ? 0 : format_.errBadRecord;
        } while (s.commentsBefore && !line.empty() && line[0] == '#');
        if (lines_.tooLong()) return format_.errBadRecord;
        // For an optional section, a missing or different keyword means the record has ended, and
        // parseCalRecord stops reading there.
        if (!startsWith(line, s.keyword)) return s.optional ? 0 : format_.errBadRecord;
        for (const CalLineGroup& g : s.groups)
            for (int n = 0; n < g.lines; ++n)
                if (!valueLine(g.perLine, values)) return format_.errBadRecord;
        return 1;
    }

private:
    // Tokens beyond count are ignored, while too few tokens or any bad number fails the line.
    // Values are appended, so all of a section's groups fill one vector in order.
    bool valueLine(int count, std::vector<double>& values) {
        std::string line;
        if (!lines_.next(line) || lines_.tooLong()) return false;
        std::vector<std::string_view> tokens = splitTokens(line);
        if (static_cast<int>(tokens.size()) < count) return false;
        for (int i = 0; i < count; ++i) {
            double v = 0;
            if (!readNumber(tokens[i], v)) return false;
            values.push_back(v);
        }
        return true;
    }

    CalLineReader& lines_;
    const CalFormat& format_;
};

} // namespace

bool CalLineReader::next(std::string& line) {
    line.clear();
    length_ = 0;
    std::streambuf* buf = in_.rdbuf();
    if (!buf) return false;
    bool any = false;
    for (;;) {
        // Reads byte by byte, so an over-long line is consumed up to its newline while only
        // kMaxKept characters are kept; length_ counts every character.
        int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // eofbit is set only when no byte came at all, so a last line without a newline still
            // returns true.
            if (!any) in_.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        if (c == '\n') break;
        ++length_;
        if (line.size() < kMaxKept) line += static_cast<char>(c);
    }
    // Drops the carriage return of a CRLF line from both the text and the count.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        --length_;
    }
    return any;
}

bool calHeaderId(std::string_view line, long& id) {
    if (!startsWith(line, "card_id")) return false;
    std::vector<std::string_view> tokens = splitTokens(line);
    return tokens.size() >= 2 && readInteger(tokens[1], id);
}

int parseCalRecord(std::istream& in, const CalFormat& format, long cardId, int dmmType, CalRecord& out) {
    CalLineReader lines(in);
    std::string header;
    for (;;) {
        if (!lines.next(header)) return format.errNoRecord;
        long id = 0;
        if (calHeaderId(header, id) && id == cardId) break;
    }
    if (lines.tooLong()) return format.errBadRecord;

    // card_id N type T calibration_date D...
    std::vector<std::string_view> tokens = splitTokens(header);
    if (tokens.size() < 3 || !startsWith(tokens[2], "type")) return format.errBadRecord;
    long type = 0;
    if (tokens.size() < 4 || !readInteger(tokens[3], type)) return format.errBadRecord;
    if (type != dmmType) return format.errWrongType;
    if (tokens.size() < 6 || !startsWith(tokens[4], "calibration_date")) return format.errBadRecord;

    CalRecord record;
    // Because the tokens are views into header, the sixth token's offset gives where the date text
    // begins; it runs to the line's end, gets a newline and is cut to kCalDateMax.
    std::size_t dateAt = static_cast<std::size_t>(tokens[5].data() - header.data());
    record.calDate = header.substr(dateAt) + "\n";
    if (record.calDate.size() > kCalDateMax) record.calDate.resize(kCalDateMax);

    RecordReader reader(lines, format);
    record.values.resize(format.sections.size());
    for (std::size_t i = 0; i < format.sections.size(); ++i) {
        const CalFileSection& s = format.sections[i];
        // Sections above the card's type are skipped and left empty; an absent optional section
        // ends the loop and leaves the later entries empty.
        if (dmmType < s.minType) continue;
        int r = reader.section(s, record.values[i]);
        if (r < 0) return r;
        if (r == 0) break;
    }
    out = std::move(record);
    return 0;
}

bool calYearMarked(std::string_view calDate) {
    return calDate.size() > 6 && calDate.substr(6).find('*') != std::string_view::npos;
}

bool calExpired(const std::tm& today, std::string_view calDate) {
    int yy = today.tm_year % 100;
    // Two-digit years 70..99 count as 19xx and 00..69 as 20xx.
    int year = (yy >= 70 || yy < 0) ? yy + 1900 : yy + 2000;
    int month = today.tm_mon + 1;
    int calMonth = leadingNumber(calDate);
    int calYear = calDate.size() > 6 ? leadingNumber(calDate.substr(6)) : 0;
    // Expired when more than a year has passed, or in the next year once the month is past the
    // calibration month: calibrated in month 3 of 2023, today in month 4 of 2024 is expired, and
    // month 3 of 2024 is not.
    return year > calYear && (year - calYear > 1 || month > calMonth);
}

} // namespace tolcore
