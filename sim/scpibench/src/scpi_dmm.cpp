/*
 * A simulated SCPI multimeter. execute() splits a program message into commands at semicolons and
 * rebuilds each header against the path left by the command before it. It then hands the header to
 * command(), which answers the '*' commands, CONFigure, MEASure, READ?, FETCh?, INITiate and
 * SYSTem itself and passes the rest to sense(). configure() and sense() change the shared settings
 * function_, range_, autoRange_ and nplc_, and reset() restores them. A new value is measured only
 * while initiated_ is set, and take_reading() clears that flag, so FETCh? repeats the held value.
 * Errors go to a bounded queue that SYSTem:ERRor? empties oldest first.
 */
#include "scpibench/scpi_dmm.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qvscpi {

namespace {

// Any reading at or above this value prints as the overload text. measure() returns it for an open
// input or an out-of-range resistance.
constexpr double kOverload = 9.9e37;
// Turns NPLC into seconds of busy time: 10 NPLC at 50 Hz adds 0.2 s.
constexpr double kLineHz = 50.0;
// Ranges in ascending decades. configure() and sense() take the first range not below the
// requested value, and autorange in measure() takes the first range whose 120% covers the reading.
constexpr std::array<double, 7> kOhmRanges{1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    // Empty or all-blank text gives ""; otherwise the text is cut from its first to its last
    // non-blank character.
    auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A header node matches a keyword in its short form (the capitals) or its long form, in any
// case; a numeric suffix of 1 is allowed.
bool is(const std::string& node, const char* keyword) {
    std::string n = upper(node);
    // Every trailing digit is dropped before the comparison, so "RANG2" compares as "RANG".
    while (!n.empty() && std::isdigit(static_cast<unsigned char>(n.back())))
        n.pop_back();
    std::string longForm = upper(keyword), shortForm;
    // The short form is the keyword's capitals, so "VOLTage" gives "VOLT". An in-between form such
    // as "VOLTA" matches neither form.
    for (const char* k = keyword; *k; ++k)
        if (std::isupper(static_cast<unsigned char>(*k))) shortForm += *k;
    return n == longForm || n == shortForm;
}

// Splits a program message at ';' outside quotes.
std::vector<std::string> split_commands(const std::string& line) {
    // Starts with one empty part, so a trailing ';' leaves an empty last command, which execute()
    // skips.
    std::vector<std::string> parts(1);
    char quote = 0;
    for (char c : line) {
        if (quote) {
            // Only the same kind of quote closes a quote, and the quote marks stay in the text, so
            // "a;'b;c'" splits into "a" and "'b;c'".
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// Each piece is trimmed. Two separators in a row give an empty piece: "A::B" gives "A", "", "B",
// which command() rejects as a syntax error.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trim(cur));
    return out;
}

// The measurement function named by header nodes from `at`; advances `at`. "" if none.
std::string function_of(const std::vector<std::string>& nodes, std::size_t* at) {
    // Works on a local index and writes *at back only on a match, so a failed call leaves *at as
    // it was. Example: VOLT,AC,RANG from 0 gives "VOLT:AC" with *at = 2, and VOLT,DC,RAT gives
    // "VOLT:RAT" with *at = 3.
    std::size_t i = *at;
    if (i >= nodes.size()) return {};
    std::string f;
    // Looks only at the node after i, and i moves forward as nodes are used.
    auto next = [&](const char* k) { return i + 1 < nodes.size() && is(nodes[i + 1], k); };
    if (is(nodes[i], "VOLTage") || is(nodes[i], "CURRent")) {
        f = is(nodes[i], "VOLTage") ? "VOLT" : "CURR";
        if (next("AC")) {
            f += ":AC";
            ++i;
        } else {
            // The DC node is optional and is dropped from the name, so "VOLT:DC" and "VOLT" both
            // give "VOLT".
            if (next("DC")) ++i;
            if (f == "VOLT" && next("RATio")) {
                f += ":RAT";
                ++i;
            }
        }
    } else if (is(nodes[i], "RESistance"))
        f = "RES";
    else if (is(nodes[i], "FRESistance"))
        f = "FRES";
    else if (is(nodes[i], "FREQuency"))
        f = "FREQ";
    else if (is(nodes[i], "PERiod"))
        f = "PER";
    else if (is(nodes[i], "CONTinuity"))
        f = "CONT";
    else if (is(nodes[i], "DIODe"))
        f = "DIOD";
    else if (is(nodes[i], "TEMPerature"))
        f = "TEMP";
    else
        return {};
    *at = i + 1;
    return f;
}

bool number(const std::string& text, double* v) {
    // This check is needed because strtod on "" leaves end at the terminator and would accept it
    // as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(text.c_str(), &end);
    // strtod must use the whole text: "1e3" passes, while "1 k", "inf" and "nan" fail.
    return end && *end == '\0' && std::isfinite(*v);
}

bool boolean(const std::string& text, bool* v) {
    // Accepts ON, OFF, 1 and 0 in any case. Any other text leaves *v untouched and returns false.
    std::string t = upper(text);
    if (t == "ON" || t == "1") return *v = true, true;
    if (t == "OFF" || t == "0") return *v = false, true;
    return false;
}

} // namespace

bool model_from_name(const std::string& name, Model* model) {
    // The name is compared in any case. An unknown name returns false and leaves *model unchanged.
    const std::string n = upper(name);
    if (n == "34401A")
        *model = Model::HP34401A;
    else if (n == "34410A")
        *model = Model::HP34410A;
    else if (n == "34460A")
        *model = Model::KS34460A;
    else if (n == "34461A")
        *model = Model::KS34461A;
    else if (n == "34465A")
        *model = Model::KS34465A;
    else if (n == "34470A")
        *model = Model::KS34470A;
    else if (n == "2000")
        *model = Model::KE2000;
    else if (n == "2010")
        *model = Model::KE2010;
    else if (n == "2015")
        *model = Model::KE2015;
    else
        return false;
    return true;
}

ScpiDmm::ScpiDmm(Model model, std::function<double()> ohms) : model_(model), ohms_(std::move(ohms)) {
    // Settings start as they are after *RST. ohms_ may be empty, and measure() then reads
    // overload.
    reset();
}

void ScpiDmm::reset() {
    function_ = keithley() ? "VOLT" : "VOLT";
    // reset() leaves the error queue and reading_ alone. It turns autorange on over the 1e3 range
    // and sets NPLC to 1 on keithley() models and 10 on the others.
    autoRange_ = true;
    range_ = 1e3;
    nplc_ = keithley() ? 1.0 : 10.0;
    initiated_ = false;
    haveReading_ = false;
}

void ScpiDmm::push_error(int code, const char* text) {
    // The queue holds 20 errors; the last place says that it overflowed.
    if (errors_.size() >= 20) {
        errors_.back() = "-350,\"Queue overflow\"";
        return;
    }
    char entry[96];
    // %+d always prints the sign, so the entry reads like -113,"Undefined header". Text too long
    // for the 96-byte buffer is cut short.
    std::snprintf(entry, sizeof entry, "%+d,\"%s\"", code, text);
    errors_.push_back(entry);
}

std::string ScpiDmm::execute(const std::string& line) {
    // busy_ starts at zero for each message, so it sums only the integration time of this
    // message's readings.
    busy_ = 0;
    std::vector<std::string> path; // header path for commands after ';' without ':'
    std::string reply;
    for (std::string cmd : split_commands(line)) {
        cmd = trim(cmd);
        if (cmd.empty()) continue;
        std::size_t blank = cmd.find_first_of(" \t");
        std::string header = cmd.substr(0, blank);
        std::string params = blank == std::string::npos ? std::string() : trim(cmd.substr(blank));
        // A trailing '?' marks a query and is removed before the header is resolved.
        bool query = !header.empty() && header.back() == '?';
        if (query) header.pop_back();
        std::string full;
        // '*' headers ignore the path, and a leading ':' starts from the root. Any other header is
        // appended to the previous path, so "VOLT:RANG 10;NPLC 1" runs VOLT:NPLC.
        if (header[0] == '*') {
            full = header;
        } else if (header[0] == ':') {
            full = header.substr(1);
        } else {
            for (const auto& p : path)
                full += p + ":";
            full += header;
        }
        // Common commands leave the path as it was. Every other command sets the path to all the
        // nodes of its full header except the last.
        if (header[0] != '*') {
            auto nodes = split(full, ':');
            path.assign(nodes.begin(), nodes.end() - 1);
        }
        std::string answer;
        // A failed command adds nothing to the reply but queues its error, and the commands after
        // it still run. Successful query answers are joined with ';' in order.
        if (!command(full, params, query, &answer)) continue;
        if (query) reply += (reply.empty() ? "" : ";") + answer;
    }
    return reply;
}

bool ScpiDmm::command(const std::string& header, const std::string& params, bool query, std::string* reply) {
    const std::string h = upper(header);
    // "::" means an empty node, which is a syntax error before any lookup.
    if (h.empty() || h.find("::") != std::string::npos) return push_error(-102, "Syntax error"), false;
    if (h[0] == '*') {
        if (h == "*IDN" && query) {
            switch (model_) {
            case Model::HP34401A:
                *reply = "HEWLETT-PACKARD,34401A,0,11-5-2";
                break;
            case Model::HP34410A:
                *reply = "Agilent Technologies,34410A,MY47000419,2.35-2.35-0.09-46-09";
                break;
            case Model::KE2000:
                *reply = "KEITHLEY INSTRUMENTS INC.,MODEL 2000,1234567,A20 /A02";
                break;
            case Model::KE2010:
                *reply = "KEITHLEY INSTRUMENTS INC.,MODEL 2010,1234567,A13 /A02";
                break;
            case Model::KE2015:
                *reply = "KEITHLEY INSTRUMENTS INC.,MODEL 2015,1234567,B13 /A02";
                break;
            case Model::KS34460A:
                *reply = "Keysight Technologies,34460A,MY53000123,A.02.14-02.40-02.14-00.49-03-01";
                break;
            case Model::KS34461A:
                *reply = "Keysight Technologies,34461A,MY53200456,A.02.14-02.40-02.14-00.49-03-01";
                break;
            case Model::KS34465A:
                *reply = "Keysight Technologies,34465A,MY57500789,A.02.14-02.40-02.14-00.52-03-01";
                break;
            case Model::KS34470A:
                *reply = "Keysight Technologies,34470A,MY57600234,A.02.14-02.40-02.14-00.52-03-01";
                break;
            }
            return true;
        }
        // *CLS empties only the error queue. *RST resets the settings and keeps the queued errors.
        if (h == "*CLS" && !query) return errors_.clear(), true;
        if (h == "*RST" && !query) return reset(), true;
        if (h == "*OPC" && query) return *reply = "1", true;
        // Accepted without effect. *OPC? always answers 1 because every command finishes at once.
        if ((h == "*OPC" || h == "*WAI" || h == "*ESE" || h == "*SRE") && !query) return true;
        if ((h == "*ESR" || h == "*STB") && query) return *reply = "+0", true;
        return push_error(-113, "Undefined header"), false;
    }
    std::vector<std::string> nodes = split(header, ':');
    for (const auto& n : nodes)
        if (n.empty()) return push_error(-102, "Syntax error"), false;
    // Node 0 is the CONF or MEAS root, so the function is parsed from node 1.
    std::size_t at = 1;
    if (is(nodes[0], "CONFigure")) {
        if (query && nodes.size() == 1) {
            char text[80];
            // Right after reset this answers "VOLT +1.000000E+03,+1.000000E-03": the function, the
            // range, and the range times 1e-6 as the resolution.
            std::snprintf(text, sizeof text, "\"%s %+.6E,%+.6E\"", function_.c_str(), range_, range_ * 1e-6);
            return *reply = text, true;
        }
        std::string f = function_of(nodes, &at);
        // The function must use every remaining node, and CONF:VOLT? is rejected.
        if (f.empty() || at != nodes.size() || query) return push_error(-113, "Undefined header"), false;
        return configure(f, params, false, reply);
    }
    if (is(nodes[0], "MEASure")) {
        std::string f = function_of(nodes, &at);
        if (f.empty() || at != nodes.size() || !query) return push_error(-113, "Undefined header"), false;
        return configure(f, params, true, reply);
    }
    if (nodes.size() == 1 && is(nodes[0], "READ") && query) {
        // READ? arms and reads in one step, so every call measures again.
        initiated_ = true;
        return *reply = take_reading(), true;
    }
    if (nodes.size() == 1 && is(nodes[0], "FETCh") && query) {
        // FETCh? fails with -230 until INIT, READ? or MEASure? has run. After a reading it returns
        // the same value again.
        if (!initiated_ && !haveReading_) return push_error(-230, "Data stale"), false;
        return *reply = take_reading(), true;
    }
    if (is(nodes[0], "INITiate") && !query) {
        if (nodes.size() == 1 || (nodes.size() == 2 && is(nodes[1], "IMMediate"))) {
            initiated_ = true;
            // INIT drops the held reading, so the next FETCh? measures a new value.
            haveReading_ = false;
            return true;
        }
        bool on = false;
        // INIT:CONT is accepted only on keithley() models and only with a boolean parameter;
        // anything else gives -113.
        if (nodes.size() == 2 && is(nodes[1], "CONTinuous") && keithley() && boolean(params, &on))
            return true;
        return push_error(-113, "Undefined header"), false;
    }
    if (is(nodes[0], "SYSTem") && nodes.size() >= 2) {
        if (is(nodes[1], "ERRor") && query &&
            (nodes.size() == 2 || (nodes.size() == 3 && is(nodes[2], "NEXT")))) {
            // The oldest error comes first, and an empty queue answers +0,"No error".
            if (errors_.empty()) return *reply = "+0,\"No error\"", true;
            *reply = errors_.front();
            errors_.pop_front();
            return true;
        }
        if (nodes.size() == 2 && (is(nodes[1], "REMote") || is(nodes[1], "LOCal")) && !query) return true;
        return push_error(-113, "Undefined header"), false;
    }
    // These settings are accepted and change nothing.
    if ((is(nodes[0], "TRIGger") || is(nodes[0], "SAMPle") || is(nodes[0], "FORMat")) && nodes.size() >= 2 &&
        !query)
        return true; // trigger and format settings: immediate, one reading, reading only
    // The SENSe root is optional: "SENS:VOLT:RANG" and "VOLT:RANG" reach sense() with the same
    // nodes.
    std::size_t from = is(nodes[0], "SENSe") ? 1 : 0;
    return sense(std::vector<std::string>(nodes.begin() + static_cast<long>(from), nodes.end()), params,
                 query, reply);
}

bool ScpiDmm::configure(const std::string& f, const std::string& params, bool measure, std::string* reply) {
    // Settings are worked out in locals and stored only after every argument passes, so a rejected
    // CONFigure leaves the old settings in place.
    auto args = params.empty() ? std::vector<std::string>{} : split(params, ',');
    // The Keithley 2000 family configures a function with its defaults and takes no parameters.
    if (keithley() && !args.empty()) return push_error(-108, "Parameter not allowed"), false;
    // At most two arguments, a range and a resolution. CONT and DIOD take none.
    if (args.size() > 2 || ((f == "CONT" || f == "DIOD") && !args.empty()))
        return push_error(-108, "Parameter not allowed"), false;
    bool autoRange = true;
    // With no range argument the result is autorange, and the stored range_ is kept.
    double range = range_;
    if (!args.empty()) {
        std::string a = upper(args[0]);
        double v = 0;
        // The 34401A's CONFigure and MEASure take a range, MIN, MAX or DEF (DEF is autorange);
        // AUTO is a word of the 34410A and later.
        if (a == "AUTO" && model_ == Model::HP34401A)
            return push_error(-224, "Illegal parameter value"), false;
        if (a == "AUTO" || a == "DEF")
            autoRange = true;
        else if (a == "MIN")
            autoRange = false, range = kOhmRanges.front();
        else if (a == "MAX")
            autoRange = false, range = kOhmRanges.back();
        else if (number(args[0], &v)) {
            // The limit is 1.2e8. 5000 rounds up to the 1e4 range, and 1.1e8 passes and keeps the
            // 1e8 default.
            if (v < 0 || v > 1.2 * kOhmRanges.back()) return push_error(-222, "Data out of range"), false;
            autoRange = false;
            range = kOhmRanges.back();
            for (double r : kOhmRanges)
                if (v <= r) {
                    range = r;
                    break;
                }
        } else {
            return push_error(-104, "Data type error"), false;
        }
    }
    // Without a resolution argument NPLC goes back to 10, even if it was set before.
    double nplc = 10;
    if (args.size() == 2) {
        std::string a = upper(args[1]);
        double v = 0;
        if (a == "MAX")
            nplc = 0.02; // the coarsest resolution is the fastest reading
        else if (a == "MIN")
            nplc = 100;
        else if (a == "DEF")
            nplc = 10;
        else if (number(args[1], &v) && v > 0) {
            // The resolution as ppm of the chosen range picks NPLC. On the 1e4 range, 0.01 is 1
            // ppm and gives 10 NPLC, while 0.1 is 10 ppm and gives 0.2 NPLC.
            const double ppm = v / range * 1e6;
            nplc = ppm >= 100 ? 0.02 : ppm >= 10 ? 0.2 : ppm >= 3 ? 1 : ppm >= 1 ? 10 : 100;
        } else {
            return push_error(-104, "Data type error"), false;
        }
    }
    function_ = f;
    autoRange_ = autoRange;
    range_ = range;
    nplc_ = nplc;
    // Every configure drops the held reading and the arming, so FETCh? gives -230 until INIT or
    // READ?.
    haveReading_ = false;
    initiated_ = false;
    if (!measure) return true;
    // MEASure? arms and reads at once with the new settings.
    initiated_ = true;
    *reply = take_reading();
    return true;
}

bool ScpiDmm::sense(const std::vector<std::string>& nodes, const std::string& params, bool query,
                    std::string* reply) {
    if (nodes.empty()) return push_error(-113, "Undefined header"), false;
    if (nodes.size() == 1 && is(nodes[0], "FUNCtion")) {
        if (query) return *reply = "\"" + function_ + "\"", true;
        // The first character is checked for a quote, and one character is cut from each end.
        // "'RES'" gives RES. Only function_ changes here; range and NPLC stay.
        std::string name = params;
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\''))
            name = name.substr(1, name.size() - 2);
        std::size_t at = 0;
        auto fnodes = split(name, ':');
        std::string f = function_of(fnodes, &at);
        if (f.empty() || at != fnodes.size()) return push_error(-224, "Illegal parameter value"), false;
        function_ = f;
        return true;
    }
    std::size_t at = 0;
    std::string f = function_of(nodes, &at);
    // A setting node must follow the function. Whatever function the header names, the one shared
    // range_ and nplc_ are read or changed.
    if (f.empty() || at >= nodes.size()) return push_error(-113, "Undefined header"), false;
    const std::string& setting = nodes[at];
    const bool last = at + 1 == nodes.size();
    double v = 0;
    bool on = false;
    if (is(setting, "RANGe")) {
        // RANG:AUTO sets or answers autoRange_, answering as 1 or 0.
        if (!last && at + 2 == nodes.size() && is(nodes[at + 1], "AUTO")) {
            if (query) return *reply = autoRange_ ? "1" : "0", true;
            if (!boolean(params, &on)) return push_error(-224, "Illegal parameter value"), false;
            autoRange_ = on;
            return true;
        }
        // Apart from RANG and RANG:AUTO, only RANG:UPP is accepted.
        if (!last && !(at + 2 == nodes.size() && is(nodes[at + 1], "UPPer")))
            return push_error(-113, "Undefined header"), false;
        if (query) {
            char text[32];
            std::snprintf(text, sizeof text, "%+.6E", range_);
            return *reply = text, true;
        }
        // The value rounds up to the next range: 150 becomes 1e3, and values above 1e8 take 1e8. A
        // range set here turns autorange off.
        if (!number(params, &v) || v < 0) return push_error(-224, "Illegal parameter value"), false;
        range_ = kOhmRanges.back();
        for (double r : kOhmRanges)
            if (v <= r) {
                range_ = r;
                break;
            }
        autoRange_ = false;
        return true;
    }
    // Filter and offset compensation: taken, without effect on the reading.
    if (is(setting, "AVERage") || is(setting, "OCOMpensated")) return !query || (*reply = "0", true);
    // The remaining settings take no further nodes.
    if (!last) return push_error(-113, "Undefined header"), false;
    if (is(setting, "NPLCycles")) {
        if (query) {
            char text[32];
            std::snprintf(text, sizeof text, "%+.6E", nplc_);
            return *reply = text, true;
        }
        // The Keithley 2000 family integrates over 0.01 to 10 power-line cycles, the 34401A up to 100.
        if (!number(params, &v) || v < 0.01 || v > (keithley() ? 10 : 100))
            return push_error(-222, "Data out of range"), false;
        nplc_ = v;
        return true;
    }
    // A numeric value is accepted and ignored, and the query always answers +6.
    if (is(setting, "RESolution") || is(setting, "DIGits")) {
        if (query) return *reply = "+6", true;
        if (!number(params, &v)) return push_error(-224, "Illegal parameter value"), false;
        return true;
    }
    return push_error(-113, "Undefined header"), false;
}

double ScpiDmm::measure() {
    // Each reading adds its integration time: 10 NPLC at 50 Hz adds 0.2 s.
    busy_ += nplc_ / kLineHz;
    // Functions other than RES and FRES always read 0.
    if (function_ != "RES" && function_ != "FRES") return 0.0;
    double r = ohms_ ? ohms_() : 1e99;
    // A missing callback reads 1e99. That value, a non-finite or negative value, or anything from
    // 1e35 up reads as overload.
    if (!std::isfinite(r) || r < 0 || r >= 1e35) return kOverload;
    if (autoRange_) {
        // Autorange stores the smallest range whose 120% covers r. 1500 ohms is above 1200, so it
        // takes 1e4. Above 1.2e8 the result is overload.
        for (double range : kOhmRanges)
            if (r <= 1.2 * range) return range_ = range, r;
        return kOverload;
    }
    // A fixed range reads overload above 120%: on the 1e3 range, 1300 ohms is overload.
    return r > 1.2 * range_ ? kOverload : r;
}

std::string ScpiDmm::format(double value) const {
    char text[48];
    // Overload prints as fixed text, shorter on keithley() models. Three models print 15 decimals,
    // and the others print 8: 1500 gives "+1.50000000E+03".
    if (value >= kOverload)
        std::snprintf(text, sizeof text, keithley() ? "+9.9E37" : "+9.90000000E+37");
    else if (model_ == Model::HP34410A || model_ == Model::KS34465A || model_ == Model::KS34470A)
        std::snprintf(text, sizeof text, "%+.15E", value);
    else
        std::snprintf(text, sizeof text, "%+.8E", value);
    return text;
}

std::string ScpiDmm::take_reading() {
    // Measures only when armed and then disarms. Otherwise the held reading_ is formatted again.
    if (initiated_) {
        reading_ = measure();
        haveReading_ = true;
        initiated_ = false;
    }
    return format(reading_);
}

} // namespace qvscpi
