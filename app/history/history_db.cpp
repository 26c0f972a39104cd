/*
 * Converts database cells to C++ values and rolls back without throwing. Each conversion accepts
 * any held type: text must be a whole number, else HistoryError, and a null cell reads as NaN, 0
 * or empty text.
 */
#include "history/history_db.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "exec/report.h"

namespace {

template <typename T> T parse_number(const std::string& s) {
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        throw HistoryError(fmt::format("the database returned \"{}\" where a number belongs", s));
    return value;
}

} // namespace

double DbValue::as_double() const {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&v)) return parse_number<double>(*s);
    return std::nan("");
}

long long DbValue::as_int() const {
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    // llround rounds halves away from zero, so 2.5 reads as 3 and -2.5 as -3.
    if (const auto* d = std::get_if<double>(&v)) return std::llround(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return parse_number<long long>(*s);
    return 0;
}

DbValue::DbValue(std::string s) {
    std::string text = valid_utf8(s);
    // NULs are removed after the UTF-8 repair, so "a\0b" is stored as "ab".
    std::erase(text, '\0');
    v = std::move(text);
}

std::string DbValue::as_text() const {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    // fmt writes the shortest text that reads back the same double, so 0.1 becomes "0.1".
    if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
    return {};
}

void HistoryDb::rollback() noexcept {
    try {
        // Must not throw, since DbTransaction's destructor calls it while an exception may already
        // be unwinding.
        exec("ROLLBACK");
    } catch (const std::exception&) {
        // The connection is gone; so is the transaction.
    }
}
