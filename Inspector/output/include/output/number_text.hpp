// Numbers as the shortest text that reads back to the same value; a real -0
// is written "-0.0" so that readers that take "-0" for an integer keep its sign.
#pragma once

#include <cstdint>
#include <string>

namespace k7m::inspector {

// How NaN and infinities are written: JSON has no literal for them.
enum class NonFinite {
    Bare,        // nan, inf, -inf (read by numpy, pandas and spreadsheets)
    JsonString,  // "NaN", "Infinity", "-Infinity": strings that float() reads
};

void append_number(std::string& out, std::int32_t value);
void append_number(std::string& out, float value, NonFinite style = NonFinite::Bare);
void append_number(std::string& out, double value, NonFinite style = NonFinite::Bare);

}  // namespace k7m::inspector
