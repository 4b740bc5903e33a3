#include "core/inputs/decimal_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace gaugehost {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool namesNoFiniteNumber(std::string_view word) {
    std::string lower;
    for (char c : word.substr(0, 9)) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return word.size() <= 8 && (lower == "inf" || lower == "infinity" || lower == "nan");
}

}  // namespace

DecimalReading readDecimal(std::string_view text, double& value) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
    if (namesNoFiniteNumber(text.substr(at))) return DecimalReading::NotFinite;

    // The digits from the first that is not zero to the last that is not,
    // and the power of ten the last one stands for.
    std::string digits;
    long long zeros = 0, fractionDigits = 0;    // zeros not yet known to be inside the digits
    bool anyDigit = false, tooMany = false;
    const auto take = [&](char c) {
        anyDigit = true;
        if (c == '0') {
            if (!digits.empty()) ++zeros;
            return;
        }
        if (std::size_t(zeros) + digits.size() + 1 > std::size_t(mostSignificantDigits)) {
            tooMany = true;
            return;
        }
        digits.append(std::size_t(zeros), '0');
        digits += c;
        zeros = 0;
    };
    for (; at < text.size() && isDigit(text[at]); ++at) take(text[at]);
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && isDigit(text[at]); ++at, ++fractionDigits) take(text[at]);
    if (!anyDigit) return DecimalReading::NotANumber;

    // The exponent saturates far past any double's: only its size matters then.
    constexpr long long exponentBound = 1'000'000'000'000;
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool below = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        if (at == text.size() || !isDigit(text[at])) return DecimalReading::NotANumber;
        for (; at < text.size() && isDigit(text[at]); ++at) exponent = std::min(exponentBound, exponent * 10 + (text[at] - '0'));
        if (below) exponent = -exponent;
    }
    if (at != text.size()) return DecimalReading::NotANumber;
    if (tooMany) return DecimalReading::TooManyDigits;
    if (digits.empty()) {
        value = negative ? -0.0 : 0.0;
        return DecimalReading::Number;
    }
    // At most 40 digits and a short exponent: the library's reading is exact and quick.
    const long long power = std::clamp(exponent + zeros - fractionDigits, -100'000ll, 100'000ll);
    const double read = std::strtod((digits + "e" + std::to_string(power)).c_str(), nullptr);
    if (!std::isfinite(read)) return DecimalReading::NotFinite;
    value = negative ? -read : read;
    return DecimalReading::Number;
}

}  // namespace gaugehost
