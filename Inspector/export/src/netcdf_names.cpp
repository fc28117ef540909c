/*
 * Escapes array names into netCDF names, one character at a time.
 */
#include "netcdf_names.hpp"

#include <cstdio>

namespace k7m::inspector {

namespace {

bool may_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string escaped(char c) {
    char text[4];
    // Without the cast a negative char would widen to a large value and print more than two
    // digits.
    std::snprintf(text, sizeof text, "%%%02X", static_cast<unsigned char>(c));
    return text;
}

}  // namespace

std::string netcdf_name(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Tested first so that a leading '/' or '%' also gets the underscore: "/a" becomes
        // "_%2Fa", while "a/b" becomes "a%2Fb".
        if (i == 0 && !may_start(c))
            out += "_" + escaped(c);
        else if (c == '%' || c == '/')
            out += escaped(c);
        else
            out += c;
    }
    return out;
}

}  // namespace k7m::inspector
