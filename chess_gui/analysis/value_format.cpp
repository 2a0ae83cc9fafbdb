#include "chess_gui/analysis/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace analysis {

const QString MISSING_VALUE = QString::fromUtf8("\u2014");

namespace {

// The fixed text of an already rounded value. A rounded value lies within a
// rounding error of its printed decimals, so printf's own rounding cannot move
// it to another tie.
QString fixed(double value, int decimals) {
    const double rounded = round_half_even(value, decimals);
    QString text = QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', decimals);
    return text;
}

QString with_sign(const QString& text) { return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text; }

}  // namespace

double round_half_even(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // Decide the tie on the value's shortest decimal text, so 0.125 (stored
    // as 0.125 exactly) and 2.675 (stored a hair below) both round as written.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return value;
    std::string text(buf, res.ptr);
    const auto point = text.find('.');
    if (point == std::string::npos) return value;
    const std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
    if (text.size() <= keep) return value;
    const bool tie = text[keep] == '5' && text.find_first_not_of('0', keep + 1) == std::string::npos;
    const double scale = std::pow(10.0, decimals);
    if (!tie) return std::round(value * scale) / scale;
    const double scaled = std::trunc(value * scale);
    const double away = scaled + (value < 0 ? -1.0 : 1.0);
    return (std::fmod(scaled, 2.0) == 0.0 ? scaled : away) / scale;
}

QString signed_two_decimals(std::optional<double> value) {
    return value ? with_sign(fixed(*value, 2)) : MISSING_VALUE;
}

QString signed_one_decimal(std::optional<double> value) {
    return value ? with_sign(fixed(*value, 1)) : MISSING_VALUE;
}

QString one_decimal(std::optional<double> value) { return value ? fixed(*value, 1) : MISSING_VALUE; }

QString two_decimals(std::optional<double> value) { return value ? fixed(*value, 2) : MISSING_VALUE; }

QString whole_number(std::optional<double> value) { return value ? fixed(*value, 0) : MISSING_VALUE; }

QString whole_percent(std::optional<double> fraction) {
    return fraction ? fixed(*fraction * 100.0, 0) + QLatin1Char('%') : MISSING_VALUE;
}

QString round_trip_decimal(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    const int exponent = std::stoi(sci.substr(e + 1));
    if (exponent < -4 || exponent > 15) {
        // "1e-05" as the usual two-digit exponent.
        std::string mantissa = sci.substr(0, e);
        char exp_text[16];
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return QString::fromStdString(mantissa + exp_text);
    }
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return QString::fromStdString(text);
}

}  // namespace analysis
