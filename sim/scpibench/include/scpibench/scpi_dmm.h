// A SCPI bench DMM (HP/Agilent 34401A and its successors, Keithley 2000/2010/2015) as far as resistance
// measurement goes: it parses commands as the instruments do (short and long headers, any case,
// ';' between commands, ':' back to the root, optional nodes), keeps an error queue for what it
// does not understand, and answers in the instrument's reading format.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qvscpi {

// The 34401A's successors (34410A, then the 34460A/61A/65A/70A) take its commands and CONFigure
// forms, and AUTO as the range of CONFigure besides.
enum class Model { HP34401A, HP34410A, KE2000, KE2010, KE2015, KS34460A, KS34461A, KS34465A, KS34470A };

// The model named in a bench file ("34401A", "2015", ...); false when unknown.
bool model_from_name(const std::string& name, Model* model);

class ScpiDmm {
public:
    // `ohms` gives the true resistance between the terminals (1e99 when open).
    ScpiDmm(Model model, std::function<double()> ohms);

    // One program message (a line without its terminator). Returns the response message
    // ("" when none), without terminator.
    std::string execute(const std::string& line);
    // Seconds the instrument spent measuring during the last execute (integration time).
    double busy_seconds() const { return busy_; }

    Model model() const { return model_; }
    bool keithley() const {
        return model_ == Model::KE2000 || model_ == Model::KE2010 || model_ == Model::KE2015;
    }
    std::string function() const { return function_; }
    bool auto_range() const { return autoRange_; }
    double range() const { return range_; }
    double nplc() const { return nplc_; }

private:
    void reset();
    void push_error(int code, const char* text);
    bool command(const std::string& header, const std::string& params, bool query, std::string* reply);
    bool configure(const std::string& function, const std::string& params, bool measure, std::string* reply);
    bool sense(const std::vector<std::string>& nodes, const std::string& params, bool query,
               std::string* reply);
    std::string take_reading();
    double measure();
    std::string format(double value) const;

    Model model_;
    std::function<double()> ohms_;
    std::deque<std::string> errors_;
    std::string function_;
    bool autoRange_ = true;
    double range_ = 1e3;
    double nplc_ = 10;
    bool initiated_ = false;
    bool haveReading_ = false;
    double reading_ = 0;
    double busy_ = 0;
};

} // namespace qvscpi
