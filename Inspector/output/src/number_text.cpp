#include "output/number_text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace k7m::inspector {

namespace {

template <class T>
void append_shortest(std::string& out, T value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc()) out.append(buffer, end);
}

template <class Real>
void append_real(std::string& out, Real value, NonFinite style) {
    if (std::isnan(value)) {
        // The sign and payload of a NaN do not survive text; the npy and HDF5
        // outputs keep the bits.
        out += style == NonFinite::Bare ? "nan" : "\"NaN\"";
    } else if (std::isinf(value)) {
        if (value < 0)
            out += style == NonFinite::Bare ? "-inf" : "\"-Infinity\"";
        else
            out += style == NonFinite::Bare ? "inf" : "\"Infinity\"";
    } else if (value == 0 && std::signbit(value)) {
        // "-0" is an integer to most JSON readers, which drop its sign.
        out += "-0.0";
    } else {
        append_shortest(out, value);
    }
}

}  // namespace

void append_number(std::string& out, std::int32_t value) {
    append_shortest(out, value);
}

void append_number(std::string& out, float value, NonFinite style) {
    append_real(out, value, style);
}

void append_number(std::string& out, double value, NonFinite style) {
    append_real(out, value, style);
}

}  // namespace k7m::inspector
