#pragma once
// The texts of numbers in the analysis windows. Every window formats through
// these so that rounding (half to even) and the missing-value dash agree.
#include <QString>

#include <optional>

namespace analysis {

// Shown wherever a value is missing.
extern const QString MISSING_VALUE;

// Rounds to `decimals` places, ties to even (2.5 -> 2, 0.125 -> 0.12).
double round_half_even(double value, int decimals = 0);

// "+0.35", "-1.20", "+0.00"; MISSING_VALUE without a value.
QString signed_two_decimals(std::optional<double> value);
// "+22.5", "-3.0".
QString signed_one_decimal(std::optional<double> value);
// "12.5", "0.0".
QString one_decimal(std::optional<double> value);
// "3.14".
QString two_decimals(std::optional<double> value);
// "412" for 412.5 (half to even).
QString whole_number(std::optional<double> value);
// A fraction as a whole percentage: 0.505 -> "50%" (half to even).
QString whole_percent(std::optional<double> fraction);

// The shortest decimal text that reads back to the same double, laid out
// fixed for decimal exponents -4..15 and always with a decimal point there
// ("0.35", "3800.0", "-1900.0"); scientific beyond ("1e-05", "1e+16").
QString round_trip_decimal(double value);

}  // namespace analysis
