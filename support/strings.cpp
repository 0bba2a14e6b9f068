// String utilities.
#include "support/strings.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr int NumberFieldWidth = 20;
}

ShortString CentreText(std::string_view text, std::uint8_t width, char pad) {
    std::string line(width, pad);
    std::size_t length = text.size();
    if (length <= width) {
        line.replace((width - length) / 2, length, text);
    } else {
        line.assign(text.substr((length - width) / 2, width));
    }
    return ShortString(line);
}

ShortString FormatNumber(double value, std::uint8_t decimals) {
    // Round half away from zero, as the PC's number writer does, before
    // printing; printf's own rounding would take 2.5 to 2.
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    double rounded = std::isfinite(scaled) ? std::round(scaled) / scale : value;
    char text[400];
    std::snprintf(text, sizeof text, "%*.*f", NumberFieldWidth, static_cast<int>(decimals), rounded);
    std::string_view out(text);
    out.remove_prefix(std::min(out.find_first_not_of(' '), out.size()));
    return ShortString(out);
}
